#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "php/php_code_tokenizer.h"
#include "php/token_list.h"
#include "support/text.h"

namespace qm::php {
namespace {

// The tokenizer's passes written the slow, obvious way: one "char" per character, then every
// pass walks the list with first()/next() and rebuilds it with the list's own merges. The
// real tokenizer must give exactly the same list.
int32_t referenceTokenize(std::string_view code, TokenList& list) {
  auto lines = text::splitLines(code);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (text::isBlank(lines[i])) continue;
    for (size_t k = 0; k < lines[i].size(); ++k)
      list.add(Token(static_cast<int32_t>(i + 1), static_cast<int32_t>(k + 1), TokenType::Char,
                     std::string(1, lines[i][k])));
  }
  auto contentOf = [](const Token* t) { return t ? std::string_view(t->content) : std::string_view(); };

  for (Token* t = list.first(); t; t = list.next()) {
    Token* n1 = list.getNext(t);
    Token* n2 = list.getNext(n1);
    if (t->content == "<" && contentOf(n1) == "<" && contentOf(n2) == "<") {
      t->type = TokenType::DocStart;
      list.mergeWord("<<<");
    } else if (!t->content.empty() && std::string_view("abcdefghijklmnopqrstuvwxyz_").find(
                                          text::toLowerAscii(t->content)) != std::string_view::npos) {
      t->type = TokenType::Word;
      list.mergeWord("abcdefghijklmnopqrstuvwxyz_0123456789");
    }
  }

  for (Token* t = list.first(); t; t = list.next()) {
    Token* n1 = list.getNext(t);
    std::string pair = t->content + std::string(contentOf(n1));
    if (t->type == TokenType::DocStart) {
      t->type = TokenType::HereDoc;
      list.mergeHereDoc();
    } else if (pair == "#[") {
      t->type = TokenType::Cmt;
      list.mergeAttribute();
    } else if (pair == "//" || t->content == "#") {
      t->type = TokenType::Cmt;
      list.mergeLine();
    } else if (pair == "/*") {
      t->type = contentOf(list.getNext(n1)) == "*" ? TokenType::Doc : TokenType::Cmt;
      list.mergeDoc();
    } else if (t->content == "'") {
      t->type = TokenType::SqStr;
      list.mergeQuotedString(false);
    } else if (t->content == "\"") {
      t->type = TokenType::DqStr;
      list.mergeQuotedString(true);
    }
  }

  struct Rule {
    std::string first, second, third;
    TokenType type;
  };
  const std::vector<Rule> rules = {
      {"&", "&", "", TokenType::Lop},     {"|", "|", "", TokenType::Lop},
      {"=", "=", "", TokenType::Cop},     {"!", "=", "", TokenType::Cop},
      {">", "=", "", TokenType::Cop},     {"<", "=", "", TokenType::Cop},
      {"<", ">", "", TokenType::Cop},     {"+", "=", "", TokenType::Aop},
      {"-", "=", "", TokenType::Aop},     {"*", "=", "", TokenType::Aop},
      {"/", "=", "", TokenType::Aop},     {"%", "=", "", TokenType::Aop},
      {".", "=", "", TokenType::Aop},     {"+", "+", "", TokenType::Inc},
      {"-", "-", "", TokenType::Dec},     {"*", "*", "", TokenType::Exp},
      {"?", ":", "", TokenType::Ternary}, {"?", "?", "", TokenType::Operator},
      {"?", "-", ">", TokenType::QArrow}, {"-", ">", "", TokenType::Arrow},
      {":", ":", "", TokenType::Double},
  };
  for (Token* t = list.first(); t; t = list.next()) {
    for (const Rule& rule : rules) {
      Token* n1 = list.getNext(t);
      if (t->content != rule.first || contentOf(n1) != rule.second) continue;
      if (!rule.third.empty() && contentOf(list.getNext(n1)) != rule.third) continue;
      t->type = rule.type;
      list.mergeWord(rule.first + rule.second + rule.third);
    }
    Token* n1 = list.getNext(t);
    if (t->content == "<" && contentOf(n1) == "?") {
      Token* n2 = list.getNext(n1);
      bool php = n2 && n2->isWord("php");
      t->type = php ? TokenType::OpenTag : TokenType::ShortOpenTag;
      list.mergeWord(php ? "<?php" : "<?");
    }
    n1 = list.getNext(t);
    if (t->content == "?" && contentOf(n1) == ">") {
      t->type = TokenType::CloseTag;
      list.mergeWord("?>");
    }
    n1 = list.getNext(t);
    if (t->content == "$" && t->type == TokenType::Char) {
      t->type = TokenType::Var;
      if (n1 && (n1->type == TokenType::Word || n1->type == TokenType::Keyword)) {
        t->content += n1->content;
        list.packItems(n1->index + 1);
      }
    }
    if (t->type == TokenType::Char && t->content.size() == 1 && t->content[0] >= '0' && t->content[0] <= '9') {
      t->type = TokenType::Number;
      list.mergeWord("0123456789.");
    }
    if (t->type == TokenType::Cmt) {
      for (Token* n = list.getNext(t); n && n->type == TokenType::Cmt && !n->content.empty() &&
                                        n->content[0] == t->content[0];
           n = list.getNext(t)) {
        t->content += n->content;
        list.packItems(n->index + 1);
      }
    }
  }

  for (Token* t = list.first(); t; t = list.next()) {
    if (t->type != TokenType::Word) continue;
    if (!PHPCodeTokenizer::isKeyWord(text::toLowerAscii(t->content))) continue;
    Token* before = list.getPrev(t);
    if (before && (before->type == TokenType::Arrow || before->type == TokenType::QArrow)) continue;
    t->type = TokenType::Keyword;
  }

  for (Token* t = list.first(); t; t = list.next()) {
    if (t->content != "-") continue;
    Token* n = list.getNext(t);
    while (n && n->content == " ") n = list.getNext(n);
    if (!n || n->type != TokenType::Number) continue;
    t->type = TokenType::Number;
    t->content = "-" + n->content;
    list.packItems(n->index + 1);
  }
  return static_cast<int32_t>(lines.size());
}

// Fragments that exercise every pass, plus hostile pieces: NUL bytes, high bytes, lone quotes,
// unterminated comments and heredocs, backslash runs.
const std::vector<std::string>& fragments() {
  static const std::vector<std::string> f = {
      "<?php", "<?PHP ", "<?", "<?=", "?>", "\n", "\r\n", "\r", " ", "  ", "\t", "$", "$$a", "$x",
      "->", "?->", "::", "=", "==", "===", "!==", "<>", "<=", ">=", "&&", "||", "+=", "-=", ".=",
      "++", "--", "**", "**=", "?:", "??", "-", "- ", "1", "12.5", "0x1F", "1e5", "'", "\"",
      "\\", "\\\\", "\\'", "\\\"", "'abc'", "\"a\\\"b\"", "//", "// c\n", "#", "#[Attr]\n", "#[", "#[A('x]')]", "/*]*/", "<<<OUT\n.", "/*",
      "*/", "/**", "/*/", "/** d */", "<<<", "<<<EOT\n", "<<<'EOT'\n", "<<< \"EOT\"\n", "EOT",
      "EOT;\n", "  EOT\n", "EOT]", "EOT,", "class", "Function", "list", "namespace", "use", "a",
      "abc", "_x1", "__a_rather_long_name_1", "\\Foo\\Bar", "(", ")", "{", "}", "[", "]", ";", ",", ".", "%", "*", "/",
      "<", ">", "?", ":", "!", "&", "|", "+", "^", "~", "@", std::string(1, '\0'), "\x80",
      "\xE9t\xE9", "\xFF", "\x01", "\x1f",
  };
  return f;
}

std::string randomText(std::mt19937& rng, size_t pieces) {
  const auto& f = fragments();
  std::uniform_int_distribution<size_t> pick(0, f.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> mode(0, 9);
  std::string s;
  for (size_t i = 0; i < pieces; ++i) {
    if (mode(rng) == 0)
      s += static_cast<char>(byte(rng));
    else
      s += f[pick(rng)];
  }
  return s;
}

// The first line where two token dumps differ, with its neighbours, for readable failures.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  auto a = text::splitLines(actual);
  auto e = text::splitLines(expected);
  size_t i = 0;
  while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
  std::string out = "first difference at token " + std::to_string(i) + "\n";
  for (size_t k = i >= 2 ? i - 2 : 0; k < i + 3; ++k) {
    out += "  actual:   " + (k < a.size() ? ::testing::PrintToString(std::string(a[k])) : "-") + "\n";
    out += "  expected: " + (k < e.size() ? ::testing::PrintToString(std::string(e[k])) : "-") + "\n";
  }
  return out;
}

// Every token lies inside the text: its line exists and its column is within that line, and
// the tokens come in text order.
void expectPositionsInText(std::string_view code, const TokenList& list) {
  auto lines = text::splitLines(code);
  int32_t prevLine = 0, prevChar = 0;
  for (int32_t i = 0; i < list.count(); ++i) {
    const Token* t = list.getByIndex(i);
    ASSERT_EQ(t->index, i);
    ASSERT_GE(t->lineNr, 1);
    ASSERT_LE(t->lineNr, static_cast<int32_t>(lines.size()));
    ASSERT_GE(t->charNr, 1);
    ASSERT_LE(t->charNr, static_cast<int32_t>(lines[static_cast<size_t>(t->lineNr - 1)].size()));
    ASSERT_TRUE(t->lineNr > prevLine || (t->lineNr == prevLine && t->charNr > prevChar))
        << "token " << i << " out of order";
    prevLine = t->lineNr;
    prevChar = t->charNr;
  }
}

// Progress starts at 0, rises at every event and ends with one 100.
void expectRisingProgress(const std::vector<int32_t>& events, const std::string& code) {
  ASSERT_GE(events.size(), 2u) << ::testing::PrintToString(code);
  EXPECT_EQ(events.front(), 0);
  EXPECT_EQ(events.back(), 100);
  for (size_t i = 1; i < events.size(); ++i)
    ASSERT_GT(events[i], events[i - 1]) << "event " << i << " of " << ::testing::PrintToString(code);
}

TEST(TokenizerStress, MatchesTheListMergesOnRandomMixes) {
  std::mt19937 rng(20261231);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < deadline || rounds < 50) {
    // Now and then a longer text, so that the passes' interleaving crosses many boundaries,
    // and rarely one of several thousand tokens, which the tokenizer works on in stretches.
    size_t length = rounds % 16 == 0 ? 1500 + rng() % 1500 : 1 + rng() % 120;
    if (rounds % 64 == 32) length = 6000 + rng() % 6000;
    std::string code = randomText(rng, length);
    TokenList expected, actual;
    // Every other round follows the progress, which must not change the tokens.
    std::vector<int32_t> events;
    PHPCodeTokenizer tokenizer;
    const bool followProgress = rounds % 2;
    if (followProgress) tokenizer.onProgress = [&](int32_t p) { events.push_back(p); };
    int32_t expectedLines = referenceTokenize(code, expected);
    tokenizer.setMaxTime(60'000);
    int32_t lines = tokenizer.execute(code, actual);
    ASSERT_EQ(lines, expectedLines);
    if (followProgress) expectRisingProgress(events, code);
    ASSERT_TRUE(actual.getAsString() == expected.getAsString())
        << firstDifference(actual.getAsString(), expected.getAsString())
        << "input: " << ::testing::PrintToString(code);
    ASSERT_EQ(actual.getIndex(), expected.getIndex());
    expectPositionsInText(code, actual);
    if (++rounds > 200000) break;
  }
  RecordProperty("rounds", rounds);
}

// Texts where blank characters next to each other decide the result, with and without
// progress followed: the tokenizer must give what the list merges give.
TEST(TokenizerStress, RunsOfBlanksActAsTheirCharacters) {
  const char* cases[] = {
      "<?php $a = -   5; $b = - \t5; $c = -\t 1;",
      "<?php $x = <<<' \nbody  with   spaces\n \t;\n",
      "<?php $x = <<<'\t\nbody\t\t x\n\t;\n$y;",
      "<?php $x = <<<EOT\n  a  b\n  EOT  ;\n$z = <<<EOT\n q\nEOT \t;\n",
      "<?php\n\t  $a  ->  class;\n    /*  x  */  // y  \n  'a  b'  \"c\t d\"\n",
      "   \t<?php   $a;",
      // The identifier is the indentation of the line after the quote.
      "<?php $x = <<<'\n   body  \t x\n  ;\n$y  =  1;",
      // A blank identifier after a heredoc that ended, and a heredoc start inside a comment.
      "<?php $a = <<<A\n  x   y\nA;\n  $b = <<<'\n  z  \n \t;\n  $c  = - 1;",
      "<?php // <<<'\n   $a  =  '  b  ';\n\t\t$c;",
  };
  for (const char* code : cases) {
    TokenList expected;
    referenceTokenize(code, expected);
    for (bool followProgress : {false, true}) {
      TokenList actual;
      PHPCodeTokenizer tokenizer;
      if (followProgress) tokenizer.onProgress = [](int32_t) {};
      tokenizer.execute(code, actual);
      EXPECT_EQ(actual.getAsString(), expected.getAsString())
          << ::testing::PrintToString(std::string(code)) << (followProgress ? " with progress" : "");
    }
  }
}

// Where no comment, string or heredoc joins lines, the token contents are the text of each
// line that holds tokens, in order.
TEST(TokenizerStress, SingleLineTokensReproduceTheirLines) {
  std::mt19937 rng(7);
  const std::string pieces[] = {"$a", " ", "=", "foo", "(", ")", ";", "->", "::", "1.5", "-", "\t",
                                "\\", "if", "{", "}", "+", "?", "\x93", "_"};
  for (int round = 0; round < 2000; ++round) {
    std::string code;
    int n = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) code += (rng() % 8 == 0) ? "\n" : pieces[rng() % std::size(pieces)];
    TokenList list;
    PHPCodeTokenizer().execute(code, list);
    std::string joined;
    for (std::string_view line : text::splitLines(code))
      if (!text::isBlank(line)) joined += line;
    std::string contents;
    for (int32_t i = 0; i < list.count(); ++i) contents += list.getByIndex(i)->content;
    // Negative numbers drop the spaces between "-" and the digits.
    if (code.find("- ") == std::string::npos && code.find("-\t") == std::string::npos &&
        code.find("-\n") == std::string::npos) {
      ASSERT_EQ(contents, joined) << ::testing::PrintToString(code);
    }
  }
}

TEST(TokenizerStress, HostileTextsFinish) {
  const size_t mb = 1 << 20;
  struct Case {
    const char* name;
    std::string code;
  };
  std::string nested = "<?php ";
  for (int i = 0; i < 20000; ++i) nested += "{(";
  std::string binary(mb, '\0');
  std::mt19937 rng(99);
  for (char& c : binary) c = static_cast<char>(rng());
  std::string backslashes = "<?php '" + std::string(100000, '\\') + "'";
  const Case cases[] = {
      {"megabyte line", "<?php $a = " + std::string(mb, 'x') + ";"},
      {"megabyte of spaces", "<?php" + std::string(mb, ' ') + "$a"},
      {"unterminated string", "<?php 'abc" + std::string(mb, 'y')},
      {"unterminated comment", "<?php /* " + std::string(mb / 2, '*') + std::string(mb / 2, '\n')},
      {"unterminated heredoc", "<?php $x = <<<EOT\n" + std::string(mb, 'z')},
      {"heredoc start at end", "<?php <<<'"},
      {"heredoc start alone", "<<<"},
      {"nested braces", nested},
      {"random bytes", binary},
      {"NUL bytes", std::string(1000, '\0') + "<?php\0$a\0;"},
      {"backslash run", backslashes},
  };
  for (const Case& c : cases) {
    TokenList list;
    PHPCodeTokenizer tokenizer;
    tokenizer.setMaxTime(60'000);
    tokenizer.execute(c.code, list);
    expectPositionsInText(c.code, list);
    if (c.code.size() < 4 * mb && c.code.size() <= 300000) {
      TokenList expected;
      referenceTokenize(c.code, expected);
      EXPECT_EQ(list.getAsString(), expected.getAsString()) << c.name;
    }
  }
}

}  // namespace
}  // namespace qm::php
