#include "php/php_token_list_validator.h"

#include <gtest/gtest.h>

#include <string>

#include "php/php_code_tokenizer.h"

namespace qm::php {
namespace {

struct ValidatorCase {
  const char* name;
  std::string code;
  std::string message;
};

void PrintTo(const ValidatorCase& c, std::ostream* os) { *os << c.name; }

class TokenListValidatorTest : public testing::TestWithParam<ValidatorCase> {};

TEST_P(TokenListValidatorTest, AcceptsOrNamesTheFault) {
  TokenList tokens;
  PHPCodeTokenizer().execute(GetParam().code, tokens);
  EXPECT_EQ(PHPTokenListValidator().execute(tokens), GetParam().message);
}

const ValidatorCase kValidatorCases[] = {
    {"PlainFile", "<?php\nfunction f($a) { return [$a]; }\n", ""},
    {"CloseTagAtEnd", "<?php echo 1; ?>\n", ""},
    {"CloseTagFollowedByBlanks", "<?php echo 1; ?>  \n\n", ""},
    {"HtmlAfterCloseTag", "<?php echo 1; ?>\n<p>", "close tag found before end of file"},
    {"SecondBlock", "<?php echo 1; ?><?php echo 2;", "close tag found before end of file"},
    {"BracesInStringsAndCommentsIgnored", "<?php\n$a = '{'; // }\n/* { */ $b = \"(\";\n", ""},
    {"MissingCloseBrace", "<?php if (1) {", "open brackets > closed brackets"},
    {"ExtraCloseBrace", "<?php }}", "open brackets < closed brackets"},
    {"BraceCountBeforeParentheses", "<?php { (", "open brackets > closed brackets"},
    {"MissingParenthesis", "<?php foo(1;", "Parentheses mismatch"},
    {"BraceInsideParameterList", "<?php function f($a = {) }", "bracket found"},
    {"ClosureArgumentWithoutBodylessFunction", "<?php function a() {}\nfoo(function () { });", ""},
    // A signature without a body ends at its ";"; an imported function and a member named
    // "function" start no signature.
    {"ClosureArgumentAfterInterfaceMethod",
     "<?php interface I { function a(); }\nfoo(function () { });", ""},
    {"ClosureArgumentAfterAbstractMethod",
     "<?php abstract class A { abstract protected function a(int $x): void; }\nfoo(fn() => 1, function () { });", ""},
    {"ClosureArgumentAfterFunctionImport",
     "<?php use function Foo\\bar;\nuse function Foo\\{baz};\nfoo(function () { });", ""},
    {"ClosureArgumentAfterMemberNamedFunction",
     "<?php $a->function;\nA::function;\nfoo(function () { });", ""},
    {"BraceInSignatureAfterBodylessFunction",
     "<?php interface I { function a(); }\nfunction f($a = {) }", "bracket found"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TokenListValidatorTest, testing::ValuesIn(kValidatorCases),
                         [](const testing::TestParamInfo<ValidatorCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace qm::php
