#include "php/token_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "php/php_code_tokenizer.h"
#include "support/text.h"

namespace qm::php {
namespace {

// One token per character as the tokenizer starts out, except that runs of letters, digits
// and "_" starting with a letter or "_" are one word; blank lines give no tokens.
TokenList listOf(std::string_view code) {
  TokenList list;
  auto lines = text::splitLines(code);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (text::isBlank(line)) continue;
    for (size_t k = 0; k < line.size();) {
      size_t e = k + 1;
      bool word = std::isalpha(static_cast<unsigned char>(line[k])) || line[k] == '_';
      if (word)
        while (e < line.size() && (std::isalnum(static_cast<unsigned char>(line[e])) || line[e] == '_')) ++e;
      list.add(Token(static_cast<int32_t>(i + 1), static_cast<int32_t>(k + 1),
                     word ? TokenType::Word : TokenType::Char, std::string(line.substr(k, e - k))));
      k = e;
    }
  }
  return list;
}

std::vector<std::string> contents(const TokenList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(list.getByIndex(i)->content);
  return out;
}

// Puts the cursor on the first token whose content is `content`.
void moveTo(TokenList& list, std::string_view content) {
  for (Token* t = list.first(); t; t = list.next())
    if (t->content == content) return;
  FAIL() << "no token " << content;
}

TEST(Token, Predicates) {
  struct Case {
    TokenType type;
    const char* content;
    bool (*test)(const Token&);
    bool expected;
  } cases[] = {
      {TokenType::Word, "Class", [](const Token& t) { return t.isWord("class"); }, true},
      {TokenType::Keyword, "Class", [](const Token& t) { return t.isWord("class"); }, true},
      {TokenType::Word, "Class", [](const Token& t) { return t.isWord("Class"); }, false},
      {TokenType::Word, "anything", [](const Token& t) { return t.isWord(""); }, true},
      {TokenType::Char, "x", [](const Token& t) { return t.isWord(""); }, false},
      {TokenType::Word, "class", [](const Token& t) { return t.isKeyWord("class"); }, false},
      {TokenType::Keyword, "FUNCTION", [](const Token& t) { return t.isKeyWord({"class", "function"}); }, true},
      {TokenType::Char, "{", [](const Token& t) { return t.isChar("{"); }, true},
      {TokenType::Cop, "==", [](const Token& t) { return t.isChar(""); }, true},
      {TokenType::Cop, "==", [](const Token& t) { return t.isChar({"(", "=="}); }, true},
      {TokenType::Word, "x", [](const Token& t) { return t.isChar("x"); }, false},
      {TokenType::SqStr, "a", [](const Token& t) { return t.isString(); }, true},
      {TokenType::HereDoc, "a", [](const Token& t) { return t.isString(); }, false},
      {TokenType::Number, "-5", [](const Token& t) { return t.isNumber(); }, true},
      {TokenType::ShortOpenTag, "<?", [](const Token& t) { return t.isOpenTag(); }, true},
      {TokenType::Char, "Q", [](const Token& t) { return t.isAlfaChar(); }, true},
      {TokenType::Char, "\xC4", [](const Token& t) { return t.isAlfaChar(); }, false},
      {TokenType::Char, "", [](const Token& t) { return t.isAlfaChar(); }, false},
      {TokenType::Lop, "||", [](const Token& t) { return t.isLogicalOperator(); }, true},
      {TokenType::Keyword, "AND", [](const Token& t) { return t.isLogicalOperator(); }, true},
      {TokenType::Word, "or", [](const Token& t) { return t.isLogicalOperator(); }, false},
  };
  for (const auto& c : cases) {
    Token t(1, 1, c.type, c.content);
    EXPECT_EQ(c.test(t), c.expected) << tokenTypeName(c.type) << " " << c.content;
  }
}

TEST(Token, ContentWithQuotesAndClone) {
  EXPECT_EQ(Token(1, 1, TokenType::SqStr, "a\\'b").getContent(), "'a\\'b'");
  EXPECT_EQ(Token(1, 1, TokenType::DqStr, "x").getContent(), "\"x\"");
  EXPECT_EQ(Token(1, 1, TokenType::HereDoc, "x").getContent(), "x");
  Token original(3, 7, TokenType::Var, "$a");
  original.index = 12;
  Token clone = original.getClone();
  EXPECT_EQ(clone.index, 0);
  EXPECT_EQ(clone.lineNr, 3);
  EXPECT_EQ(clone.charNr, 7);
  EXPECT_EQ(clone.type, TokenType::Var);
  EXPECT_EQ(clone.content, "$a");
}

TEST(Token, TypeNamesRoundTrip) {
  for (int i = 0; i <= static_cast<int>(TokenType::DocStart); ++i) {
    auto type = static_cast<TokenType>(i);
    EXPECT_EQ(tokenTypeFromName(tokenTypeName(type)), type);
  }
  EXPECT_EQ(tokenTypeName(TokenType::ShortOpenTag), "short_open_tag");
  EXPECT_EQ(tokenTypeName(TokenType::QArrow), "q_arrow");
  EXPECT_FALSE(tokenTypeFromName("string").has_value());
}

TEST(TokenList, EmptyList) {
  TokenList list;
  EXPECT_EQ(list.first(), nullptr);
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_EQ(list.next(), nullptr);
  EXPECT_EQ(list.getLast(), nullptr);
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(list.hasNext(""));
  list.mergeLine();
  list.mergeHereDoc();
  EXPECT_EQ(list.count(), 0);
}

TEST(TokenList, CursorWalk) {
  TokenList list = listOf("a \t\x01 b\n  \nc  ");
  EXPECT_EQ(list.getIndex(), list.count() - 1);  // add() moves the cursor
  EXPECT_EQ(list.first()->content, "a");
  EXPECT_TRUE(list.hasNext(" "));
  EXPECT_FALSE(list.hasNext("b"));
  EXPECT_EQ(list.next()->content, "b");  // blanks, control characters included, are skipped
  EXPECT_EQ(list.next()->content, "c");
  EXPECT_EQ(list.next(), nullptr);
  EXPECT_EQ(list.getIndex(), list.count() - 1);
  EXPECT_EQ(list.current(), list.getLast());
}

TEST(TokenList, NeighboursFindAndLines) {
  TokenList list = listOf("$x  = f(1);\nif (a) b;");
  Token* eq = list.getByIndex(4);
  ASSERT_EQ(eq->content, "=");
  EXPECT_EQ(list.getPrev(eq)->content, " ");
  EXPECT_EQ(list.getPrevNotSpace(eq)->content, "x");
  EXPECT_EQ(list.getNext(eq)->content, " ");
  EXPECT_EQ(list.getPrev(list.getByIndex(0)), nullptr);
  EXPECT_EQ(list.getNext(list.getLast()), nullptr);
  EXPECT_EQ(list.getPrevNotSpace(list.getByIndex(0)), nullptr);
  EXPECT_EQ(list.getPrev(nullptr), nullptr);

  list.first();
  Token* found = list.find("f", "(");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->index, 7);
  EXPECT_EQ(list.getIndex(), 0);  // find leaves the cursor alone
  EXPECT_EQ(list.find("a", "("), nullptr);
  moveTo(list, "if");
  EXPECT_EQ(list.find("f", "("), nullptr);  // searches from the cursor on
  EXPECT_EQ(list.find("(", "a")->lineNr, 2);

  EXPECT_EQ(list.getLine(1), "$x  = f(1);");
  EXPECT_EQ(list.getLine(2), "if (a) b;");
  EXPECT_EQ(list.getLine(3), "");
}

TEST(TokenList, PackItemsRemovesBetweenCursorAndN) {
  TokenList list = listOf("abc+d-e");
  moveTo(list, "+");
  Token* e = list.getLast();
  list.packItems(0);
  EXPECT_EQ(list.count(), 5);
  list.packItems(4);  // removes "d" and "-"
  EXPECT_EQ(contents(list), (std::vector<std::string>{"abc", "+", "e"}));
  EXPECT_EQ(e->index, 2);  // the kept token moved up and was renumbered
  EXPECT_EQ(list.getIndex(), 1);
  list.packItems(1);  // not above the cursor: nothing happens
  EXPECT_EQ(list.count(), 3);
}

TEST(TokenList, MergeLineAndMergeWord) {
  struct Case {
    const char* code;
    const char* at;
    void (*merge)(TokenList&);
    std::vector<std::string> expected;
  } cases[] = {
      {"a // x y\nb", "/", [](TokenList& l) { l.mergeLine(); }, {"a", " ", "// x y", "b"}},
      {"//\n", "/", [](TokenList& l) { l.mergeLine(); }, {"//"}},
      {"<?php x", "<", [](TokenList& l) { l.mergeWord("<?php"); }, {"<?php", " ", "x"}},
      {"<?PHP", "<", [](TokenList& l) { l.mergeWord("<?php"); }, {"<?PHP"}},
      {"===\n=", "=", [](TokenList& l) { l.mergeWord("=="); }, {"===", "="}},
      {"**=", "*", [](TokenList& l) { l.mergeWord("**"); }, {"**", "="}},
      {"<<<<x", "<", [](TokenList& l) { l.mergeWord("<<<"); }, {"<<<<", "x"}},
      {"12.5.3a", "1", [](TokenList& l) { l.mergeWord("0123456789."); }, {"12.5.3", "a"}},
  };
  for (const auto& c : cases) {
    TokenList list = listOf(c.code);
    moveTo(list, c.at);
    c.merge(list);
    EXPECT_EQ(contents(list), c.expected) << c.code;
  }
}

TEST(TokenList, MergeDoc) {
  struct Case {
    const char* code;
    std::vector<std::string> expected;
  } cases[] = {
      {"/*/ x", {"/*/", " ", "x"}},
      {"/**/x", {"/**/", "x"}},
      {"/* a\n\n   \n  b */ c", {"/* a\r\n  b */", " ", "c"}},
      {"/* never closed\n* /", {"/* never closed\r\n* /"}},
      {"/* a * / b */", {"/* a * / b */"}},
  };
  for (const auto& c : cases) {
    TokenList list = listOf(c.code);
    list.first();
    list.mergeDoc();
    EXPECT_EQ(contents(list), c.expected) << c.code;
  }
}

TEST(TokenList, MergeQuotedString) {
  struct Case {
    const char* code;
    bool isDouble;
    std::vector<std::string> expected;
  } cases[] = {
      {"'abc' x", false, {"abc", " ", "x"}},
      {"'a\\'b'", false, {"a\\'b"}},            // one backslash escapes
      {"'a\\\\' b'", false, {"a\\\\", " ", "b", "'"}},  // two do not
      {"'\\\\\\''", false, {"\\\\\\'"}},          // three escape
      {"'\\\\\\\\' x", false, {"\\\\\\\\", " ", "x"}},  // four do not
      {"'\\\\\\\\\\'x'", false, {"\\\\\\\\\\'x"}},   // an odd run of five escapes too
      {"\"a'b\" c", true, {"a'b", " ", "c"}},
      {"'", false, {""}},                        // a quote as the last token
      {"'open\n  end", false, {"open\r\n  end"}},  // unterminated: the rest of the text
      {"'a\n\nb'", false, {"a\r\nb"}},
  };
  for (const auto& c : cases) {
    TokenList list = listOf(c.code);
    list.first();
    list.mergeQuotedString(c.isDouble);
    EXPECT_EQ(contents(list), c.expected) << c.code;
  }
}

TEST(TokenList, MergeHereDoc) {
  struct Case {
    const char* name;
    const char* code;
    TokenType type;
    std::vector<std::string> expected;
  } cases[] = {
      {"terminator", "<<<EOT\nab $c\nEOT;\nx", TokenType::HereDoc, {"\r\nab $c", ";", "x"}},
      {"indented terminator", "<<<EOT\n  a\n  EOT;", TokenType::HereDoc, {"\r\n  a\r\n  ", ";"}},
      {"terminator after spaces", "<<<EOT\na\nEOT  );", TokenType::HereDoc, {"\r\na\r\n  ", ")", ";"}},
      {"identifier in body is dropped", "<<<EOT\nsay EOT now\nEOT,", TokenType::HereDoc,
       {"\r\nsay  now", ","}},
      {"nowdoc", "<<<'EOT'\nraw\nEOT;", TokenType::NowDoc, {"\r\nraw", ";"}},
      {"quoted heredoc", "<<<\"EOT\"\nx\nEOT.", TokenType::NowDoc, {"\r\nx", "."}},
      {"blanks before identifier", "<<<  EOT\nx\nEOT;", TokenType::HereDoc, {"\r\nx", ";"}},
      {"flexible end before ]", "[<<<EOT\n  a\n  EOT];", TokenType::HereDoc,
       {"[", "\r\n  a\r\n  ", "EOT", "]", ";"}},
      {"flexible end at line end", "<<<EOT\na\nEOT\n$x;", TokenType::HereDoc,
       {"\r\na", "EOT", "$", "x", ";"}},
      {"unterminated", "<<<EOT\nab\ncd", TokenType::HereDoc, {"\r\nab\r\ncd"}},
      {"quote at the end", "<<<'", TokenType::NowDoc, {""}},
      {"nothing after", "<<<  ", TokenType::HereDoc, {"<<<", " ", " "}},
  };
  for (const auto& c : cases) {
    TokenList list = listOf(c.code);
    // "<<<" as the first pass leaves it: one token.
    moveTo(list, "<");
    list.mergeWord("<<<");
    list.current()->type = TokenType::HereDoc;
    Token* heredoc = list.current();
    list.mergeHereDoc();
    EXPECT_EQ(contents(list), c.expected) << c.name;
    EXPECT_EQ(heredoc->type, c.type) << c.name;
  }
}

TEST(TokenList, TextDumpAndReader) {
  TokenList list;
  list.add(Token(1, 1, TokenType::OpenTag, "<?php"));
  list.add(Token(12, 3, TokenType::ShortOpenTag, "<?"));
  list.add(Token(123456789, 10, TokenType::Var, "$a"));
  list.add(Token(2, 1, TokenType::Char, " "));
  const std::string expected =
      "1       1       open_tag<?php\r\n"
      "12      3       short_open_tag<?\r\n"
      "12345678910      var     $a\r\n"  // a longer value is written whole
      "2       1       char     \r\n";
  EXPECT_EQ(list.getAsString(), expected);

  TokenList read;
  read.loadFromString(
      "3       5       keyword function\r\n"
      "4       1       short_open_tag<?\r\n"
      "4       9       dqstr     two words  \r\n");
  ASSERT_EQ(read.count(), 3);
  EXPECT_EQ(read.getAsString(),
            "3       5       keyword function\r\n"
            "4       1       short_open_tag<?\r\n"
            "4       9       dqstr   two words\r\n");
  EXPECT_EQ(read.getByIndex(2)->index, 2);
  EXPECT_THROW(read.loadFromString("x       1       char    a"), std::invalid_argument);
  EXPECT_THROW(read.loadFromString("1       1       string  a"), std::invalid_argument);
}

// A list cleared and filled again keeps its room and gives exactly the tokens a new list
// gets, also after a caller changed a token's text (which then owns its characters).
TEST(TokenList, ClearKeepsTheRoomForTheNextText) {
  const std::string longer = "<?php\n  $a = 'x' . \"y\";\n  // c\n  if ($a >= -1) { f(); }\n";
  const std::string shorter = "<?php echo 1;";
  PHPCodeTokenizer tokenizer;
  TokenList kept;
  tokenizer.execute(longer, kept);
  const size_t room = kept.room();
  ASSERT_GE(room, static_cast<size_t>(kept.count()));
  *kept.getByIndex(1) = Token(1, 1, TokenType::Char, "x");
  kept.getByIndex(2)->content += " changed";
  for (const std::string& code : {shorter, longer, shorter}) {
    SCOPED_TRACE(code);
    kept.clear();
    EXPECT_EQ(kept.count(), 0);
    EXPECT_EQ(kept.current(), nullptr);
    tokenizer.execute(code, kept);
    TokenList fresh;
    tokenizer.execute(code, fresh);
    EXPECT_EQ(kept.getAsString(), fresh.getAsString());
    EXPECT_EQ(kept.room(), room);
  }
  kept.getByIndex(0)->content += " owned until the list goes";
}

TEST(TokenList, FillsItsRoomInPlace) {
  TokenList list;
  list.reserve(3);
  const std::string_view text = list.keepText("ab");
  Token* room = list.beginFill(3);
  ASSERT_NE(room, nullptr);
  new (room) Token(0, 1, 1, TokenType::Char, TokenText::borrowed(text.substr(0, 1)));
  new (room + 1) Token(1, 1, 2, TokenType::Char, TokenText::borrowed(text.substr(1, 1)));
  list.endFill(2);
  EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.getIndex(), 1);
  EXPECT_EQ(list.beginFill(2), nullptr);
  ASSERT_NE(list.beginFill(1), nullptr);
  list.endFill(0);
  list.add(Token(2, 1, TokenType::Word, "c"));
  EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.beginFill(0), nullptr);
}

}  // namespace
}  // namespace qm::php
