// Bad input for the file driver and the parser: random bytes, random token soup, every
// prefix of a real file, deep nesting and very long lines. Nothing may crash, hang or throw
// anything but the parser's own error; the seed is fixed so failures reproduce.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/php_code_parser.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php/php_code_tokenizer.h"

namespace qm::php {
namespace {

// Generous limit: a hang or quadratic blow-up takes far longer even under sanitizers.
constexpr auto kMaxSeconds = std::chrono::seconds(30);

CSFile convert(const std::string& code) {
  CSFile file("stress.php");
  PHPCodeToCSFileConverter(10'000).execute(file, code);
  return file;
}

// Parses without the validator, which the driver would run first; only the parser's own
// error may come out.
void parseUnchecked(const std::string& code) {
  TokenList tokens;
  PHPCodeTokenizer tokenizer;
  tokenizer.setMaxTime(10'000);
  tokenizer.execute(code, tokens);
  TokenList block;
  for (Token* t = tokens.first(); t; t = tokens.next()) {
    if (!(t->type == TokenType::Char && t->content == " ")) block.add(t->getClone());
  }
  CSSpace space;
  try {
    PHPCodeParser().execute(block, space);
  } catch (const PHPCodeParserError&) {
  }
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ParserStressTest, RandomBytesNeverCrash) {
  std::mt19937 random(20241231);
  for (int round = 0; round < 300; ++round) {
    std::string code = round % 2 ? "<?php " : "";
    const size_t length = random() % 2000;
    for (size_t i = 0; i < length; ++i) code += static_cast<char>(random() % 256);
    convert(code);
    parseUnchecked(code);
  }
}

TEST(ParserStressTest, RandomTokenSoupNeverCrashes) {
  static const std::vector<std::string> pieces = {
      "{", "}", "(", ")", "[", "]", ";", ",", "=", "?", ":", "&", "|", "\\", "->", "?->", "::",
      "function", "fn", "class", "interface", "trait", "enum", "case", "const", "use", "as",
      "namespace", "define", "declare", "new", "return", "if", "else", "elseif", "while", "do",
      "for", "foreach", "switch", "try", "catch", "finally", "throw", "trigger_error", "echo",
      "global", "array", "public", "private", "static", "readonly", "abstract", "extends",
      "implements", "$a", "$this", "foo", "Bar", "'s'", "\"d\"", "1", "-", "+", ".", "/**", "*/",
      "//", "#", "<<<", "EOT", "?>", "<?php", "\n", " ", "\0"};
  std::mt19937 random(7);
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < 2000; ++round) {
    std::string code = "<?php\n";
    const size_t count = random() % 120;
    for (size_t i = 0; i < count; ++i) {
      code += pieces[random() % pieces.size()];
      code += ' ';
    }
    convert(code);
    parseUnchecked(code);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, kMaxSeconds);
}

TEST(ParserStressTest, EveryPrefixOfARealFileIsHandled) {
  std::ifstream in(std::filesystem::path(QM_FIXTURES_DIR) / "php" / "function_bodies.php",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string code = text.str();
  ASSERT_GT(code.size(), 500u);
  for (size_t length = 0; length <= code.size(); ++length) {
    const std::string prefix = code.substr(0, length);
    convert(prefix);
    parseUnchecked(prefix);
  }
}

struct HostileCase {
  const char* name;
  std::string code;
  std::string message;  // expected error, empty when the file parses
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class ParserHostileInputTest : public testing::TestWithParam<HostileCase> {};

TEST_P(ParserHostileInputTest, FinishesWithExpectedResult) {
  const auto started = std::chrono::steady_clock::now();
  const CSFile file = convert(GetParam().code);
  EXPECT_EQ(file.errorMsg, GetParam().message);
  EXPECT_LT(std::chrono::steady_clock::now() - started, kMaxSeconds);
  parseUnchecked(GetParam().code);
}

const size_t kDeep = 10'000;

const HostileCase kHostileCases[] = {
    {"Braces", "<?php\nfunction f() {\n" + repeat("{", kDeep) + repeat("}", kDeep) + "\n}\n", ""},
    {"Parentheses", "<?php\nfunction f() {\n$a = foo" + repeat("(", kDeep) + repeat(")", kDeep) +
                        ";\n}\n",
     ""},
    {"NestedCalls", "<?php\nfunction f() {\n$a = " + repeat("g(", kDeep) + repeat(")", kDeep) +
                        ";\n}\n",
     ""},
    {"Subscripts", "<?php\nfunction f() {\n$a" + repeat("[$a", kDeep) + repeat("]", kDeep) +
                       ";\n}\n",
     ""},
    {"Closures", "<?php\n" + repeat("$a = function () {\n", kDeep) + repeat("};\n", kDeep),
     PHPCodeParser::kTooDeepMessage},
    {"ClassBodies", "<?php\nclass A {\n" + repeat("{", kDeep) + repeat("}", kDeep) + "\n}\n", ""},
    {"UnbalancedBraces", "<?php\n" + repeat("{", kDeep), "open brackets > closed brackets"},
    {"TernariesOnOneLongLine",
     "<?php\nfunction f() {\n$x = " + repeat("$a ? 1 : ", 50'000) + "0;\n}\n", ""},
    {"TernaryChainWithoutVariables",
     "<?php\nfunction f() {\n$x = " + repeat("1 ? 2 : ", 50'000) + "0;\n}\n", ""},
    {"StaticCallsOnOneLongLine", "<?php\nfunction f() {\n" + repeat("A::b();", 100'000) + "\n}\n",
     ""},
    {"EndsInsideClassHeader", "<?php\nclass A extends", "unexpected end"},
    {"EndsInsideMethod", "<?php\nclass A {\n  public function f($a = ", "open brackets > closed brackets"},
    {"EndsInsideArguments", "<?php\nfunction f(int $a,", "Parentheses mismatch"},
    {"UnterminatedString", "<?php\nfunction f() { $a = 'abc }\n", "open brackets > closed brackets"},
    {"UnterminatedComment", "<?php\nclass A { /* never closed }\n", "open brackets > closed brackets"},
    {"UnterminatedHeredoc", "<?php\nfunction f() {\n$a = <<<EOT\ntext }\n", "open brackets > closed brackets"},
    {"NulBytes", std::string("<?php\nfunction f() { $a = 1; \0 }\n\0", 34), ""},
    {"MegabyteLineOfLetters", "<?php\n" + std::string(2'000'000, 'a') + ";\n", ""},
    {"MegabyteString", "<?php\nfunction f() { return '" + std::string(2'000'000, 'x') + "'; }\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParserHostileInputTest, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// Texts copied from a long line are kept whole while the block's allowance lasts and then cut
// after 1024 characters, so their total stays linear in the size of the file.
TEST(ParserStressTest, RecordedTextsStayBoundedOnLongLines) {
  const std::string ternaries = "$x = " + repeat("$a ? 1 : ", 20'000) + "0;";
  const std::string calls = repeat("A::b();", 20'000);
  const std::string code = "<?php\nfunction f() {\n" + calls + "\n" + ternaries + "\n}\n";
  const CSFile file = convert(code);
  ASSERT_EQ(file.errorMsg, "");
  const CSScope& scope = file.spaceList.at(0).functionList.at(0).scope;
  ASSERT_EQ(scope.ternaryOperatorList.size(), 20'000u);
  ASSERT_EQ(scope.functionCallList.size(), 20'000u);
  // The calls come first and use up the allowance; the long ternaries after them are cut.
  EXPECT_EQ(scope.ternaryOperatorList.front().code.substr(0, 12), "$a?1:$a?1:$a");
  EXPECT_EQ(scope.ternaryOperatorList.front().code.size(), 1024u);
  EXPECT_EQ(scope.ternaryOperatorList.back().code, "$a?1:0;");
  // Whole texts compared as truth values: a mismatch would print a megabyte.
  EXPECT_TRUE(scope.functionCallList.front().lineContent == calls);
  EXPECT_TRUE(scope.functionCallList.back().lineContent == calls.substr(0, 1024));
  size_t total = 0;
  for (const CSTernaryOperator& ternary : scope.ternaryOperatorList) {
    if (!ternary.code.ends_with("0;")) {
      EXPECT_EQ(ternary.code.size(), 1024u);
    }
    total += ternary.code.size();
  }
  for (const CSFunctionCall& call : scope.functionCallList) {
    const std::string& line = call.lineContent;
    if (line != calls) {
      EXPECT_TRUE(line == calls.substr(0, 1024));
    }
    total += line.size();
  }
  EXPECT_LT(total, 200 * code.size());
}

// A ternary's code is cut only at its end, so its stored beginning is exact however long the
// expression before the "?" is, and every ternary of a chain starts where the chain does.
TEST(ParserStressTest, TernaryCodeKeepsItsExactBeginning) {
  const std::string longSum = "(" + repeat("1 + ", 600) + "1)";
  const CSFile file = convert("<?php\nfunction f() {\n$y = " + longSum + " ? 2 : 3;\n$x = " +
                              repeat("1 ? 2 : ", 3'000) + "0;\n}\n");
  ASSERT_EQ(file.errorMsg, "");
  const CSScope& scope = file.spaceList.at(0).functionList.at(0).scope;
  ASSERT_EQ(scope.ternaryOperatorList.size(), 3'001u);
  EXPECT_EQ(scope.ternaryOperatorList[0].code, "(" + repeat("1+", 600) + "1)?2:3;");
  const std::string chain = "$x=" + repeat("1?2:", 3'000) + "0;";
  EXPECT_TRUE(scope.ternaryOperatorList[1].code == chain);
  EXPECT_EQ(scope.ternaryOperatorList.back().code, chain.substr(0, 1024));
  for (size_t i = 1; i < scope.ternaryOperatorList.size(); ++i) {
    const std::string& code = scope.ternaryOperatorList[i].code;
    if (code != chain) {
      ASSERT_EQ(code, chain.substr(0, 1024)) << "ternary " << i;
    }
  }
}

}  // namespace
}  // namespace qm::php
