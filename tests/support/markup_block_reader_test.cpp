/*
 * Checks helpers that cut markup apart by searching its text rather than by building a tree. The
 * search functions give one-based positions with 0 for not found, the isolate functions remove
 * blocks from the string they are given, and the tag, content and attribute readers return pieces
 * of the markup. Matching ignores case, but the pieces keep their original spelling.
 */
#include "support/markup_block_reader.h"

#include <gtest/gtest.h>

#include "support/tag_writer.h"

namespace qm::markup {
namespace {

// "Bc" is found at 2, not 5, because case is ignored. substr shortens a count that runs past the
// end and gives an empty text for a negative count or a start beyond the end.
TEST(MarkupBlockReader, PositionsAreOneBasedAndIgnoreCase) {
  EXPECT_EQ(strPos("abcABC", "Bc"), 2);
  EXPECT_EQ(strPos("abc", "x"), 0);
  EXPECT_EQ(strPos("abc", ""), 0);
  EXPECT_EQ(strRPos("a<b<C", '<'), 4);
  EXPECT_EQ(strRPos("abC", 'c'), 3);
  EXPECT_EQ(strRPos("abc", '<'), 0);
  EXPECT_EQ(strRev("abc"), "cba");
  EXPECT_EQ(substr("abcdef", 2, 3), "bcd");
  EXPECT_EQ(substr("abcdef", 5, 10), "ef");
  EXPECT_EQ(substr("abc", 2, -1), "");
  EXPECT_EQ(substr("abc", 9, 1), "");
}

TEST(MarkupBlockReader, IsolateCutsBlocksAndKeepsTheRest) {
  std::string s = "x<B>1</b>y<b>2</B>z";
  int startPos = 0;
  int endPos = 0;
  // endPos is the last character of the closing tag, so the block fills positions 2 to 9, both
  // included.
  ASSERT_TRUE(find1x1Combination(s, "<b>", "</b>", startPos, endPos));
  EXPECT_EQ(startPos, 2);
  EXPECT_EQ(endPos, 9);

  // Cutting a block also drops the text in front of it: the leading "x" is gone from s afterwards.
  // When the tags are not found, s stays as it was.
  EXPECT_EQ(isolate1x1Combination(s, "<b>", "</b>"), "<B>1</b>");
  EXPECT_EQ(s, "y<b>2</B>z");
  EXPECT_EQ(isolate1x1Combination(s, "<c>", "</c>"), "");
  EXPECT_EQ(s, "y<b>2</B>z");

  std::string all = "<i>1</i><i>2</i>tail";
  EXPECT_EQ(isolate1x1Combinations(all, "<i>", "</i>"), (StringArray{"<i>1</i>", "<i>2</i>"}));
  EXPECT_EQ(all, "tail");

  // An opening tag without its closing tag is not a block, so nothing is cut.
  std::string unclosed = "<i>1";
  EXPECT_TRUE(isolate1x1Combinations(unclosed, "<i>", "</i>").empty());
  EXPECT_EQ(unclosed, "<i>1");
}

// Blocks with attributes are cut first, then plain ones, and self-closing ones are tried when
// neither was found. Since a cut drops what stands before it, a plain block ahead of an attributed
// one does not appear in the result. A block ends at the first closing tag, whatever is nested
// inside.
TEST(MarkupBlockReader, BlocksByTagnameFollowTheCutOrder) {
  struct Case {
    const char* name;
    const char* xml;
    const char* tag;
    StringArray blocks;
  } cases[] = {
      {"attributed first, then plain", "<a x=\"1\">A</a><a>B</a>", "a", {"<a x=\"1\">A</a>", "<a>B</a>"}},
      {"plain before attributed is consumed", "<a>B</a><a x=\"1\">A</a>", "a", {"<a x=\"1\">A</a>"}},
      {"case ignored, kept in result", "<A X=\"1\">t</A>", "a", {"<A X=\"1\">t</A>"}},
      {"line break after name", "<a\r\nx=\"1\">c</a>", "a", {"<a\r\nx=\"1\">c</a>"}},
      {"self-closing", "<item a=\"1\" /><item a=\"2\" />", "item", {"<item a=\"1\" />", "<item a=\"2\" />"}},
      {"self-closing matches longer names", "<nodes/>", "node", {"<nodes/>"}},
      {"self-closing only when nothing else", "<n x=\"1\"></n><n y=\"2\" />", "n", {"<n x=\"1\"></n>"}},
      {"nesting ends at first closing tag", "<a x=\"1\"><a x=\"2\">i</a></a>", "a", {"<a x=\"1\"><a x=\"2\">i</a>"}},
      {"other names untouched", "<ab>1</ab>", "a", {}},
      {"missing", "", "a", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(getBlocksByTagname(c.xml, c.tag), c.blocks) << c.name;
  EXPECT_EQ(getFirstBlockByTagname("<a>1</a><a>2</a>", "a"), "<a>1</a>");
  EXPECT_EQ(getFirstBlockByTagname("<b>1</b>", "a"), "");
}

TEST(MarkupBlockReader, ContentIsTheTrimmedInnerText) {
  struct Case {
    const char* name;
    const char* xml;
    const char* tag;
    const char* defaultValue;
    const char* content;
  } cases[] = {
      {"number between spaces", "<r><v>  42 \r\n</v></r>", "v", "", "42"},
      {"missing element gives trimmed default", "<r></r>", "v", "  d ", "d"},
      {"no > and empty tag gives default untouched", "plain", "", "  d ", "  d "},
      {"inner markup kept", "<p><q>1</q></p>", "p", "", "<q>1</q>"},
      {"between first > and last <", "<x a=\"1\">in</x>", "", "", "in"},
      {"no < at all: the last character is cut", "x>tail", "", "", "tai"},
      {"last < before first >", "<x>tail", "", "", ""},
      {"empty element", "<v></v>", "v", "d", ""},
      {"attributed element", "<v k=\"1\"> a </v>", "v", "", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(getContent(c.xml, c.tag, c.defaultValue, true), c.content) << c.name;
  // This call passes no default text, and the inner text still comes back trimmed.
  EXPECT_EQ(getContent("<v> x </v>", "v", false), "x");
}

// The whole name in front of the equals sign must match, so "name" is not found inside
// "rule_name". The search runs over the full text, child elements included, and the first match
// wins.
TEST(MarkupBlockReader, AttributeValuesAreFoundByNameBeforeTheEqualsSign) {
  struct Case {
    const char* name;
    const char* tag;
    const char* attribute;
    const char* value;
  } cases[] = {
      {"rule_name beside name", "<item name=\"n\" rule_name=\"r\" />", "rule_name", "r"},
      {"name beside rule_name", "<item rule_name=\"r\" name=\"n\" />", "name", "n"},
      {"name is case-insensitive", "<item NAME=\"Mixed\" />", "name", "Mixed"},
      {"space before = hides it", "<item a =\"1\" />", "a", ""},
      {"digit in the name hides it", "<item r2d=\"v\" />", "r2d", ""},
      {"space after = is skipped", "<item a= \"1\" />", "a", "1"},
      {"child attribute when the outer lacks it", "<p x=\"1\"><c name=\"child\"/></p>", "name", "child"},
      {"first match wins", "<p name=\"outer\"><c name=\"inner\"/></p>", "name", "outer"},
      {"equals sign inside a value", "<i a=\"x=y\" b=\"z\" />", "b", "z"},
      {"absent", "<i a=\"1\" />", "b", ""},
      {"unterminated value", "<i a=\"1 />", "a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(getAttributeValue(c.tag, c.attribute), c.value) << c.name;
}

// The values include texts that already look like entities; their ampersand has to be encoded too,
// or decoding would change them.
TEST(MarkupBlockReader, EscapedAttributeValuesDecodeToTheOriginal) {
  const char* values[] = {"plain", "a&b", "x=y&z=1", "say \"hi\"", "<tag>", "&lt;literal", "&amp;", "/>", "</item>", ""};
  for (const char* v : values) {
    EXPECT_EQ(decodeAttributeValue(encodeAttributeValue(v)), v) << v;
  }
  // Decoding makes one pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
  EXPECT_EQ(decodeAttributeValue("&quot;&lt;&gt;&amp;lt;"), "\"<>&lt;");
  EXPECT_EQ(decodeAttributeValue("no entities"), "no entities");
}

}  // namespace
}  // namespace qm::markup
