#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "php/php_code_tokenizer.h"
#include "php/token_list.h"

namespace qm::php {
namespace {

TEST(TokenText, ReadsLikeAString) {
  const TokenText t("Class");
  const std::string s = t;
  EXPECT_EQ(s, "Class");
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], 'C');
  EXPECT_EQ(t.substr(1, 3), "las");
  EXPECT_EQ(t.find("ss"), 3u);
  EXPECT_TRUE(t.starts_with("Cl"));
  EXPECT_TRUE(t == "Class");
  EXPECT_TRUE("Class" == t);
  EXPECT_TRUE(t != std::string("class"));
  EXPECT_TRUE(t < TokenText("D"));
  EXPECT_EQ("&" + t, "&Class");
  EXPECT_EQ(t + '"', "Class\"");
  EXPECT_EQ(std::string("new ") + t + "()", "new Class()");
  std::string joined = "x";
  joined += t;
  EXPECT_EQ(joined, "xClass");
  EXPECT_TRUE(TokenText().empty());
}

TEST(TokenText, CopiesOwnTheirCharactersAndAppendsStayCorrect) {
  auto source = std::make_unique<std::string>("borrowed");
  TokenText view = TokenText::borrowed(*source);
  TokenText copy = view;
  TokenText assigned;
  assigned = view;
  source->assign("XXXXXXXX");  // the borrowed text sees the change, the copies do not
  EXPECT_EQ(view, "XXXXXXXX");
  EXPECT_EQ(copy, "borrowed");
  EXPECT_EQ(assigned, "borrowed");
  source.reset();

  struct Case {
    const char* start;
    std::vector<std::string> appends;
    const char* expected;
  } cases[] = {
      {"", {}, ""},
      {"a", {"b", "", "cd"}, "abcd"},
      {"", {std::string(40, 'x'), "y"}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxy"},
  };
  for (const Case& c : cases) {
    TokenText t(c.start);
    for (const std::string& a : c.appends) t += a;
    EXPECT_EQ(t, c.expected) << c.start;
  }

  // Appending or assigning a text to itself, also after it has grown its own buffer.
  TokenText self("ab");
  self += self;
  self += self;
  EXPECT_EQ(self, "abababab");
  self = self;
  EXPECT_EQ(self, "abababab");
  self = std::string_view(self).substr(2, 3);
  EXPECT_EQ(self, "aba");

  TokenText moved = std::move(copy);
  EXPECT_EQ(moved, "borrowed");
}

TEST(TokenText, ListTextsOutliveTheSourceBuffer) {
  TokenList list;
  {
    auto code = std::make_unique<std::string>("<?php\n/* a\n b */ $x = 'q';\n");
    PHPCodeTokenizer().execute(*code, list);
    code->assign(code->size(), '#');
  }
  std::vector<std::string> contents;
  for (int32_t i = 0; i < list.count(); ++i)
    if (list.getByIndex(i)->content != " ") contents.push_back(list.getByIndex(i)->content);
  EXPECT_EQ(contents, (std::vector<std::string>{"<?php", "/* a\r\n b */", "$x", "=", "q", ";"}));

  // Tokens keep their places while the list grows past its reserved room.
  Token* first = list.getByIndex(0);
  for (int i = 0; i < 1000; ++i) list.emplace(3, i + 1, TokenType::Char, ";");
  EXPECT_EQ(list.getByIndex(0), first);
  EXPECT_EQ(first->content, "<?php");

  // Tokens 1 and 3 are the comment and the variable.
  TokenList moved = std::move(list);
  EXPECT_EQ(moved.getByIndex(1)->content, "/* a\r\n b */");
  // A token changed through the list keeps the change, whatever the list's storage holds.
  moved.getByIndex(3)->content += "_renamed";
  EXPECT_EQ(moved.getByIndex(3)->content, "$x_renamed");
  EXPECT_EQ(moved.getByIndex(3)->getClone().content, "$x_renamed");
}

}  // namespace
}  // namespace qm::php
