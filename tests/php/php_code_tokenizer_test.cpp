/*
 * Pins down how PHP text is split into typed tokens, with the positions, line counts, progress
 * events and time limit that go with it. Most cases are tables of source text and expected tokens,
 * reduced by brief() to readable strings and run through one parameterized test. The remaining
 * tests call the tokenizer directly, since they look at what brief() leaves out. Several
 * expectations differ from PHP's own token rules, so they describe what the consumers of these
 * lists receive, not the language.
 */
#include "php/php_code_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qm::php {
namespace {

// "type content" of every token except whitespace characters.
std::vector<std::string> brief(std::string_view code) {
  TokenList list;
  PHPCodeTokenizer().execute(code, list);
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) {
    const Token* t = list.getByIndex(i);
    // Drops spaces and tabs that are tokens of their own; blanks within strings, comments and
    // heredocs stay, because those tokens have other types.
    if (t->type == TokenType::Char && (t->content == " " || t->content == "\t")) continue;
    out.push_back(std::string(t->typeName()) + " " + t->content);
  }
  return out;
}

using Tokens = std::vector<std::string>;

struct PassCase {
  // Seen by readers of the table alone: the tests are named by index, as gtest names may not hold
  // spaces. Inserting a case therefore renumbers the ones after it in its suite.
  const char* name;
  const char* code;
  Tokens expected;
};

class TokenizerPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(TokenizerPasses, GiveTheseTokens) { EXPECT_EQ(brief(GetParam().code), GetParam().expected); }

// The context before a name decides its type: "list" after "->" is a word, while "class" after
// "::" stays a keyword, so a parser has to handle the second case itself. "<?=" comes as two
// tokens, the short tag "<?" and the character "=". Bytes outside ASCII are single characters, so
// "caf\xE9" splits into a word and a character.
INSTANTIATE_TEST_SUITE_P(
    Words, TokenizerPasses,
    ::testing::Values(
        PassCase{"open tag in any case", "<?PhP echo", {"open_tag <?PhP", "keyword echo"}},
        PassCase{"short echo tag", "<?= $a ?>", {"short_open_tag <?", "char =", "var $a", "close_tag ?>"}},
        PassCase{"qualified name", "\\Foo\\Bar", {"char \\", "word Foo", "char \\", "word Bar"}},
        PassCase{"member name after arrow stays a word", "$o->list", {"var $o", "arrow ->", "word list"}},
        PassCase{"name after double colon is a keyword", "A::class", {"word A", "double ::", "keyword class"}},
        PassCase{"keywords in any case", "Function FOO", {"keyword Function", "word FOO"}},
        PassCase{"not keywords", "self null true", {"word self", "word null", "word true"}},
        PassCase{"variable variable", "$$a", {"var $", "var $a"}},
        PassCase{"letters outside A-Z start no word", "caf\xE9 \xE9t",
                 {"word caf", "char \xE9", "char \xE9", "word t"}},
        PassCase{"underscore starts a word", "_a1 1a", {"word _a1", "number 1", "word a"}}),
    [](const auto& info) { return std::to_string(info.index); });

// Not every PHP operator is one token: "**=" gives "**" and "=", and "=>" gives two characters.
// When a line end splits a pair, the first sign keeps the comparison type on its own, so "=\n="
// gives "cop =" followed by "char =".
INSTANTIATE_TEST_SUITE_P(
    Operators, TokenizerPasses,
    ::testing::Values(
        PassCase{"comparisons", "=== !== <> <= >=", {"cop ===", "cop !==", "cop <>", "cop <=", "cop >="}},
        PassCase{"exp then char", "**=", {"exp **", "char ="}},
        PassCase{"double arrow stays two chars", "=>", {"char =", "char >"}},
        PassCase{"logical", "&& || ^", {"lop &&", "lop ||", "char ^"}},
        PassCase{"assignments", "+= -= *= /= %= .=", {"aop +=", "aop -=", "aop *=", "aop /=", "aop %=", "aop .="}},
        PassCase{"increments", "++ --", {"inc ++", "dec --"}},
        PassCase{"question marks", "?: ?? ?-> ?", {"ternary ?:", "operator ??", "q_arrow ?->", "char ?"}},
        PassCase{"null-safe member stays a word", "$a?->list", {"var $a", "q_arrow ?->", "word list"}},
        PassCase{"operator split by a line end", "=\n=", {"cop =", "char ="}}),
    [](const auto& info) { return std::to_string(info.index); });

// A minus before digits is drawn into the number, across spaces too: both "$a - 5" and "$a-5" give
// "$a" and "-5", with no token left for the subtraction. A tab in between prevents this. Exponents
// and hexadecimal digits are split off as words, as in "1e5", which gives 1 and e5.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenizerPasses,
    ::testing::Values(
        PassCase{"decimal", "12.5", {"number 12.5"}},
        PassCase{"exponent", "1e5", {"number 1", "word e5"}},
        PassCase{"hexadecimal", "0x1F", {"number 0", "word x1F"}},
        PassCase{"long word after a digit", "2_______hp", {"number 2", "word _______hp"}},
        PassCase{"negative after spaces", "$a - 5", {"var $a", "number -5"}},
        PassCase{"negative without spaces", "$a-5", {"var $a", "number -5"}},
        PassCase{"tab stops the negative number", "-\t5", {"char -", "number 5"}},
        PassCase{"digits in a string stay a string", "'123'", {"sqstr 123"}}),
    [](const auto& info) { return std::to_string(info.index); });

// Line ends inside a token become "\r\n" and empty lines vanish, so 'a\n\n b' holds a, one line
// end and " b". Line comments that start in column 1 join the one before without a line end, and
// an indented one starts a new token. A heredoc's terminator is swallowed when ";" or "," follows
// it, but appears as a word before "]" or a line end. Text that merely begins with a character
// such as "." or "," does not end the body.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndStrings, TokenizerPasses,
    ::testing::Values(
        PassCase{"line comment", "$a; // x 'y'\n$b", {"var $a", "char ;", "cmt // x 'y'", "var $b"}},
        PassCase{"hash comment and attribute", "# x\n#[Attr]", {"cmt # x#[Attr]"}},
        PassCase{"line comments in column 1 join", "// a\n// b\n  // c",
                 {"cmt // a// b", "cmt // c"}},
        PassCase{"block and doc comments", "/* a */ /** b */ /**/", {"cmt /* a */", "doc /** b */", "doc /**/"}},
        PassCase{"comment holding a string start", "/* ' */ $a", {"cmt /* ' */", "var $a"}},
        PassCase{"escaped quotes", "'it\\'s' \"say \\\"hi\\\"\"", {"sqstr it\\'s", "dqstr say \\\"hi\\\""}},
        PassCase{"two backslashes end the string", "'a\\\\' $b", {"sqstr a\\\\", "var $b"}},
        PassCase{"string over lines", "'a\n\n b'", {"sqstr a\r\n b"}},
        PassCase{"quote at the end", "$a = '", {"var $a", "char =", "sqstr "}},
        PassCase{"unterminated comment takes the rest", "/* a\n$b", {"cmt /* a\r\n$b"}},
        PassCase{"heredoc", "$x = <<<EOT\n  a $b\n  EOT;\n", {"var $x", "char =", "heredoc \r\n  a $b\r\n  ", "char ;"}},
        PassCase{"nowdoc", "<<<'EOT'\nraw\nEOT;", {"nowdoc \r\nraw", "char ;"}},
        PassCase{"flexible heredoc", "[<<<EOT\n  a\n  EOT]", {"char [", "heredoc \r\n  a\r\n  ", "word EOT", "char ]"}},
        PassCase{"heredoc start at the end", "$a = <<<'", {"var $a", "char =", "nowdoc "}},
        PassCase{"heredoc line starting with a terminator character",
                 "[<<<OUT\n./composer.json has been updated\nOUT\n];",
                 {"char [", "heredoc \r\n./composer.json has been updated", "word OUT", "char ]", "char ;"}},
        PassCase{"heredoc line starting with a comma", "f(<<<T\n, x\nT, 1);",
                 {"word f", "char (", "heredoc \r\n, x", "char ,", "number 1", "char )", "char ;"}}),
    [](const auto& info) { return std::to_string(info.index); });

// "#[" opens a comment token that runs to its matching "]", over lines if needed. Nested brackets
// count, while those in strings and comments do not: in "#[A([1, [2]], 'x]', ...)]" the bracket
// after x closes nothing. A space after "#" makes it an ordinary line comment.
INSTANTIATE_TEST_SUITE_P(
    Attributes, TokenizerPasses,
    ::testing::Values(
        PassCase{"code after the attribute on its line", "function f(#[\\SensitiveParameter] $t)",
                 {"keyword function", "word f", "char (", "cmt #[\\SensitiveParameter]", "var $t", "char )"}},
        PassCase{"over lines", "#[Route(\n    path: '/x',\n)]\nclass",
                 {"cmt #[Route(\r\n    path: '/x',\r\n)]", "keyword class"}},
        PassCase{"nested brackets and brackets in strings", "#[A([1, [2]], 'x]', \"y\\\"]\")] $a",
                 {"cmt #[A([1, [2]], 'x]', \"y\\\"]\")]", "var $a"}},
        PassCase{"brackets in comments", "#[A(1 /* ] */, 2) // ]\n] $a",
                 {"cmt #[A(1 /* ] */, 2) // ]\r\n]", "var $a"}},
        PassCase{"hash and space open a line comment", "# [not] $a\n$b", {"cmt # [not] $a", "var $b"}},
        PassCase{"unterminated takes the rest", "#[A(\n$b", {"cmt #[A(\r\n$b"}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(PHPCodeTokenizer, LinesAndPositions) {
  struct Case {
    const char* code;
    int32_t lines;
  } cases[] = {{"", 0}, {"a", 1}, {"a\nb\n", 2}, {"\n\n", 2}, {"a\r\nb\rc\n\nd", 5}};
  for (const auto& c : cases) {
    TokenList list;
    EXPECT_EQ(PHPCodeTokenizer().execute(c.code, list), c.lines) << ::testing::PrintToString(c.code);
  }

  TokenList list;
  std::string code = "<?php\n\n   \n\tx\r\n  \r$y\n\n\n\n";
  EXPECT_EQ(PHPCodeTokenizer().execute(code, list), 9);
  EXPECT_EQ(list.getAsString(),
            "1       1       open_tag<?php\r\n"
            "4       1       char    \t\r\n"
            "4       2       word    x\r\n"
            "6       1       var     $y\r\n");
  // After a run the list's current index stands on the last token, so a reader that walks from the
  // start has to reset it first.
  EXPECT_EQ(list.getIndex(), list.count() - 1);
}

TEST(PHPCodeTokenizer, ProgressFollowsTheLinesOfTheText) {
  PHPCodeTokenizer tokenizer;
  std::vector<int32_t> starts, events;
  tokenizer.onStart = [&](int32_t max) {
    // The start event has to come before the first progress value.
    EXPECT_TRUE(events.empty());
    starts.push_back(max);
  };
  tokenizer.onProgress = [&](int32_t p) { events.push_back(p); };
  TokenList list;
  // Four lines of three characters that give tokens; the blank line between counts for none.
  tokenizer.execute("$a;\n$b;\n\n$c;\n$d;", list);
  EXPECT_EQ(starts, std::vector<int32_t>{100});
  EXPECT_EQ(events, (std::vector<int32_t>{0, 25, 50, 75, 99, 100}));
  EXPECT_EQ(list.count(), 8);
}

TEST(PHPCodeTokenizer, TimeLimitOnThreadCpuTime) {
  // Grows to at least 16 MiB, enough work for the clock to be looked at before the text runs out.
  std::string code = "<?php\n";
  while (code.size() < (16u << 20)) code += "$a = foo($b, 'text', 12) - 3; // comment\n";
  PHPCodeTokenizer tokenizer;
  EXPECT_EQ(tokenizer.maxTime(), 500);
  tokenizer.setMaxTime(0);
  TokenList list;
  try {
    tokenizer.execute(code, list);
    // Reached just when execute() returns normally, which would mean that the limit of 0 was
    // ignored.
    FAIL() << "no time limit";
  } catch (const MaxTimeExceededError& e) {
    EXPECT_STREQ(e.what(), "Max time exceeded");
  }
  // A fresh run on the same instance gets a fresh clock.
  tokenizer.setMaxTime(60'000);
  // A separate list keeps the count of 4 independent of whatever the aborted run put into the
  // first one.
  TokenList again;
  EXPECT_NO_THROW(tokenizer.execute("<?php $a;", again));
  EXPECT_EQ(again.count(), 4);
}

TEST(PHPCodeTokenizer, WorkerThreadsGetTheSameTokens) {
  std::string code;
  for (int i = 0; i < 2000; ++i) code += "<?php function f" + std::to_string(i) + "() { return $x->y ?? -1; }\n";
  TokenList single;
  PHPCodeTokenizer().execute(code, single);
  const std::string expected = single.getAsString();
  // Has its final size before the threads start, so the references they hold to its elements stay
  // valid and no two threads write to the same one. Each thread also has its own tokenizer and
  // list and shares just the source text, which none of them changes.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back([&code, &result] {
      TokenList list;
      PHPCodeTokenizer().execute(code, list);
      result = list.getAsString();
    });
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(PHPCodeTokenizer, KeyWordCatalogue) {
  auto words = PHPCodeTokenizer::keyWords();
  ASSERT_EQ(words.size(), 72u);
  EXPECT_EQ(words.front(), "__halt_compiler");
  EXPECT_EQ(words.back(), "yield");
  for (std::string_view w : words) EXPECT_TRUE(PHPCodeTokenizer::isKeyWord(w)) << w;
  // isKeyWord compares exact lower case and refuses "Class", although the tokenizer reads
  // "Function" in code as a keyword; a caller with mixed-case text has to lower it first. The
  // empty and one-letter strings check that very short input is simply refused.
  for (std::string_view w : {"self", "parent", "null", "true", "false", "int", "Class", "", "a"})
    EXPECT_FALSE(PHPCodeTokenizer::isKeyWord(w)) << w;
}

}  // namespace
}  // namespace qm::php
