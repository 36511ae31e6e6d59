/*
 * Checks what DocCommentParser reads from a PHP doc comment and how DocComment finds its tags.
 * Table cases pair a comment's text with the expected return value, description and tags in order.
 * The parser fills the DocComment it is given, and what it read before a fault stays there. The
 * last test adds tags directly, without the parser.
 */
#include "php/doc_comment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::php {
namespace {

struct TagExpectation {
  std::string name;
  std::vector<std::string> values;
};

struct DocCase {
  const char* name;
  std::string text;
  bool result;
  std::string description;
  std::vector<TagExpectation> tags;
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

class DocCommentParserTest : public testing::TestWithParam<DocCase> {};

TEST_P(DocCommentParserTest, ReadsDescriptionAndTags) {
  const DocCase& c = GetParam();
  DocComment doc;
  EXPECT_EQ(DocCommentParser().execute(c.text, doc), c.result);
  EXPECT_EQ(doc.description, c.description);
  // Stops here on a wrong count, since the loop indexes both lists with the same i.
  ASSERT_EQ(doc.tags().size(), c.tags.size());
  for (size_t i = 0; i < c.tags.size(); ++i) {
    EXPECT_EQ(doc.tags()[i].name, c.tags[i].name) << "tag " << i;
    EXPECT_EQ(doc.tags()[i].values, c.tags[i].values) << "tag " << i;
  }
}

// A tag's text splits at blanks, and the third value takes the rest, so "may be null" stays one
// value with single spaces. Description lines are joined with CRLF even when the input has bare
// line feeds, and end at an empty line or a tag. A line without a star ends the reading with
// false, so the @var after it is not recorded.
const DocCase kDocCases[] = {
    {"DescriptionAndTags",
     "/**\r\n * Adds two numbers\r\n *\r\n * @param int $a first value\r\n * @return int\r\n */",
     true,
     "Adds two numbers",
     {{"param", {"int", "$a", "first value"}}, {"return", {"int"}}}},
    {"DescriptionLinesJoinedUntilEmptyLine",
     "/**\n * First line\n * second line\n *\n * ignored after the gap\n */",
     true,
     "First line\r\nsecond line",
     {}},
    {"TagEndsDescription", "/**\n * Text\n * @var string\n * not description\n */", true, "Text",
     {{"var", {"string"}}}},
    {"RemainingWordsJoinedBySingleSpaces", "/**\n * @param   Foo|null   $x   may  be   null\n */",
     true,
     "",
     {{"param", {"Foo|null", "$x", "may be null"}}}},
    {"TagWithoutValueIsDropped", "/**\n * @deprecated\n * @throws Error\n */", true, "",
     {{"throws", {"Error"}}}},
    {"LineWithoutStarStopsWithFalse", "/**\n * Kept\n not a star line\n * @var int\n */", false,
     "Kept",
     {}},
    {"OneLineCommentYieldsNothing", "/** @var int Some text */", true, "", {}},
    {"TextOnOpeningLineYieldsNothing", "/** Opening text\n * @var int\n */", true, "", {}},
    {"TagNamesKeptAsWritten", "/**\n * @Route /home\n */", true, "", {{"Route", {"/home"}}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DocCommentParserTest, testing::ValuesIn(kDocCases),
                         [](const testing::TestParamInfo<DocCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(DocCommentTest, FindsTagsByExactName) {
  DocComment doc;
  doc.addTag("param", "int $a");
  doc.addTag("return", "bool");
  doc.addTag("param", "string $b");
  // Differs from param in case alone and so must not be among the results.
  doc.addTag("Param", "float $c");
  const std::vector<const DocCommentTag*> params = doc.getTagsByName("param");
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0]->values, (std::vector<std::string>{"int", "$a"}));
  EXPECT_EQ(params[1]->values, (std::vector<std::string>{"string", "$b"}));
  ASSERT_NE(doc.getFirstTagByName("return"), nullptr);
  EXPECT_EQ(doc.getFirstTagByName("return")->values, std::vector<std::string>{"bool"});
  // A missing tag gives a null pointer, so callers have to check before using the result.
  EXPECT_EQ(doc.getFirstTagByName("var"), nullptr);
}

}  // namespace
}  // namespace qm::php
