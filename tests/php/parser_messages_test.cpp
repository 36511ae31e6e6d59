// Every message of the file driver, the token-list validator and the parser, with the
// position stored for it. Cases the validator keeps from the parser run the parser directly
// on the block's tokens.

#include <gtest/gtest.h>

#include <string>

#include "php/code_structure.h"
#include "php/php_code_parser.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php/php_code_tokenizer.h"

namespace qm::php {
namespace {

// One source text with the fault expected from it. Lines and columns count from 1; a position of
// 0, 0 means the message has none, as with the bracket totals, which concern the text as a whole.
struct MessageCase {
  const char* name;
  std::string code;
  bool parserOnly;  // bypass the validator
  std::string message;
  int32_t lineNr;
  int32_t charNr;
};

// Tokenizes and parses one block as the driver does, without the validator.
CSFile parseDirectly(const std::string& code) {
  TokenList tokens;
  PHPCodeTokenizer tokenizer;
  CSFile file("t.php");
  file.lineCount = tokenizer.execute(code, tokens);
  TokenList block;
  for (Token* t = tokens.first(); t; t = tokens.next()) {
    // Single-space tokens are dropped. Clones go into the block, so the list being walked is left
    // alone.
    if (!(t->type == TokenType::Char && t->content == " ")) block.add(t->getClone());
  }
  CSSpace& space = file.spaceList.emplace_back(std::string(), 1, 1);
  try {
    // A parser error is turned into the same three fields the driver fills, so the test can
    // compare both routes alike. Other exceptions pass through and fail the test.
    PHPCodeParser().execute(block, space);
  } catch (const PHPCodeParserError& e) {
    file.errorMsg = e.what();
    file.errorLineNr = e.lineNr();
    file.errorCharNr = e.charNr();
  }
  return file;
}

// Puts closures inside one another within a function. Depth 2 gives the opening tag, the line of
// f, two closure openings, two closing lines and the brace of f, so closure number n starts on
// line n + 2.
std::string nestedClosures(int depth) {
  std::string code = "<?php\nfunction f() {\n";
  for (int i = 0; i < depth; ++i) code += "$a = function () {\n";
  for (int i = 0; i < depth; ++i) code += "};\n";
  return code + "}\n";
}

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ParserMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(ParserMessageTest, StoresMessageAndPosition) {
  const MessageCase& c = GetParam();
  CSFile file("t.php");
  if (c.parserOnly) {
    // The result replaces the empty file made above, so the checks below read the same variable on
    // both routes.
    file = parseDirectly(c.code);
  } else {
    PHPCodeToCSFileConverter().execute(file, c.code);
  }
  EXPECT_EQ(file.errorMsg, c.message);
  EXPECT_EQ(file.errorLineNr, c.lineNr);
  EXPECT_EQ(file.errorCharNr, c.charNr);
}

// The position need not be where the text ends: two type words are reported at the first, column
// 12. The texts with unclosed braces go straight to the parser, because the validator would report
// the braces first. In ClosuresTooDeep, f itself takes one level, so closure number
// kMaxFunctionNesting is the first too many. It starts on line kMaxFunctionNesting + 2, with its
// function keyword at column 6.
const MessageCase kMessageCases[] = {
    {"NoOpenTag", "<html>\n<?php echo 1;", false,
     "No PHP opening tag was found on the first line.", 0, 0},
    {"CloseTagBeforeEnd", "<?php echo 1; ?>\n<b>x</b>", false,
     "close tag found before end of file", 0, 0},
    {"MoreOpenBraces", "<?php function a() {", false, "open brackets > closed brackets", 0, 0},
    {"MoreCloseBraces", "<?php }", false, "open brackets < closed brackets", 0, 0},
    {"ParenthesesMismatch", "<?php foo(;", false, "Parentheses mismatch", 0, 0},
    {"BraceInSignature", "<?php\ninterface I { function a(); }\nfunction f($a = {) }", false,
     "bracket found", 0, 0},
    {"EnumCase", "<?php\nenum E {\n  case A ,\n}", false, "Unexpected end of enum case statement.",
     3, 10},
    {"NameOrParenthesis", "<?php\nfunction 1() {}", false, "Name or ( expected", 2, 10},
    {"MethodWithoutName", "<?php\nclass A {\n  function () {}\n}", false, "Method has no name", 3,
     12},
    {"TwoTypeWords", "<?php\nfunction f(Foo Bar $x) {}", false, "Wrong argument type", 2, 12},
    {"ArrayDefaultWithoutParenthesis", "<?php\nfunction f($a = array 1) {}", false,
     "Unexpected token in function argument type: array", 2, 23},
    {"SemicolonInDefault", "<?php\nfunction f($a = [;]) {}", false,
     "Unexpected token in function arguments: ;", 2, 18},
    {"VariableDefault", "<?php\nfunction f($a = $b) {}", false,
     "Unexpected token in function arguments", 2, 17},
    {"HeaderWithoutBody", "<?php\nfunction f() use", false, "Error parsing function f", 2, 14},
    {"BodyNotClosed", "<?php\nfunction g() {\n  $a = 1;", true, "Error parsing function g", 2, 14},
    {"ImportAtEnd", "<?php\nuse Foo", false, "unexpected end", 2, 5},
    {"ClassNameAtEnd", "<?php\nclass", false, "unexpected end", 2, 1},
    {"CallNotClosed", "<?php\nfunction f() { foo(function () { ) } }", false,
     "unexpected end of function call 2", 2, 38},
    {"IfWithoutParenthesis", "<?php\nfunction f() { if $a { } }", false,
     "unexpected char in loop condition", 2, 19},
    {"LoopWithoutParenthesis", "<?php\nfunction f() { while $a { } }", false, "unexpected char",
     2, 22},
    {"ConditionAtEnd", "<?php\nfunction f() { if ($a", true, "unexpected end of loop", 2, 20},
    {"ReturnedClosureNotClosed", "<?php\nfunction f() { return function () {", true,
     "Unexpected end of return statement", 2, 16},
    {"CreateAtEnd", "<?php\nfunction f() { new Foo", true, "unexpected end of create", 2, 20},
    {"ClosuresTooDeep", nestedClosures(PHPCodeParser::kMaxFunctionNesting + 5), false,
     PHPCodeParser::kTooDeepMessage, PHPCodeParser::kMaxFunctionNesting + 2, 6},
};

INSTANTIATE_TEST_SUITE_P(Messages, ParserMessageTest, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ParserMessageTest, TokenizerTimeLimitIsStoredWithoutPosition) {
  // About four megabytes of ordinary statements, so that the limit of 1 given below runs out while
  // the text is still being tokenized.
  std::string code = "<?php\n";
  while (code.size() < 4'000'000) code += "$a = foo($b, 'text', 12) + $c->bar();\n";
  CSFile file("big.php");
  PHPCodeToCSFileConverter(1).execute(file, code);
  EXPECT_EQ(file.errorMsg, "Max time exceeded");
  EXPECT_EQ(file.errorLineNr, 0);
  // The time ran out before a block was added, so the file stays empty rather than half filled.
  EXPECT_TRUE(file.spaceList.empty());
}

TEST(ParserMessageTest, KeepsWhatWasReadBeforeTheFault) {
  CSFile file("t.php");
  // The fault lies in the arguments of f, after its name was read, so f is listed along with the
  // class before it.
  PHPCodeToCSFileConverter().execute(file,
                                     "<?php\nnamespace App;\nclass A {}\nfunction f(Foo Bar $x) {}");
  ASSERT_EQ(file.errorMsg, "Wrong argument type");
  // Stops here on a wrong count, since the next line would otherwise index an empty list.
  ASSERT_EQ(file.spaceList.size(), 1u);
  const CSSpace& space = file.spaceList[0];
  EXPECT_EQ(space.nameSpace, "App");
  ASSERT_EQ(space.classList.size(), 1u);
  EXPECT_EQ(space.classList[0].name, "A");
  ASSERT_EQ(space.functionList.size(), 1u);
  EXPECT_EQ(space.functionList[0].name, "f");
}

}  // namespace
}  // namespace qm::php
