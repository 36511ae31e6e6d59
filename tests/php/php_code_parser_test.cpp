/*
 * Checks that the parser treats a PHP keyword after "->", "?->" or "::" as a plain member name.
 * Source text goes through the whole converter into a CSFile, and the tests then inspect the
 * resulting spaces, classes, functions and scopes. The parameterized test covers statements inside
 * a method body; the two others cover a return statement and the places outside bodies where a
 * keyword could open a declaration.
 */
#include "php/php_code_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "php/code_structure.h"
#include "php/php_code_to_cs_file_converter.h"

namespace qm::php {
namespace {

struct MemberNameCase {
  const char* name;
  // Pasted as the sole statement of method f($x) in class A, so it can use $this and $x.
  const char* statement;
  // The calls recorded, in order: a static call's name after "::", a method's after "->".
  std::vector<std::string> calls;
};

// Found by gtest through the argument's namespace; a failure then shows the case's name instead of
// the raw bytes of the struct.
void PrintTo(const MemberNameCase& c, std::ostream* os) { *os << c.name; }

class MemberNameTest : public testing::TestWithParam<MemberNameCase> {};

// A keyword used as a member's name is read like any other name: it opens no if, loop,
// object creation, output, return, error handling or closure.
TEST_P(MemberNameTest, StartsNoStatement) {
  const std::string code = std::string("<?php\nclass A\n{\n    public function f($x)\n    {\n        ") +
                           GetParam().statement + "\n    }\n}\n";
  CSFile file("a.php");
  PHPCodeToCSFileConverter().execute(file, code);
  ASSERT_EQ(file.errorMsg, "");
  // These size checks are fatal because the lines after them index element 0 of the same lists.
  ASSERT_EQ(file.spaceList.size(), 1u);
  const CSSpace& space = file.spaceList[0];
  ASSERT_EQ(space.classList.size(), 1u);
  ASSERT_EQ(space.classList[0].functionList.size(), 1u);
  // A closure would be listed among the functions of the space, not of the class, so
  // "Foo::function(...)" misread as one would show up here.
  EXPECT_TRUE(space.functionList.empty()) << "a closure was read";
  const CSFunction& method = space.classList[0].functionList[0];
  const CSScope& scope = method.scope;
  EXPECT_EQ(scope.ifCount, 0);
  EXPECT_EQ(scope.foreachCount + scope.whileCount + scope.forCount + scope.switchCount, 0);
  EXPECT_TRUE(scope.ifConditionList.empty());
  EXPECT_TRUE(scope.loopConditionList.empty());
  EXPECT_TRUE(scope.objectCreateList.empty());
  EXPECT_TRUE(scope.errorHandlingList.empty());
  EXPECT_TRUE(method.returnStatementList.empty());
  std::vector<std::string> calls;
  // Rebuilds the calls in the notation of the cases, with isStatic tested first.
  // "Foo::try()->catch($x);" yields "::try" and then "->catch", so both the kind of call and the
  // order are compared.
  for (const CSFunctionCall& call : scope.functionCallList)
    calls.push_back((call.isStatic ? "::" : call.isMethod ? "->" : "") + call.name);
  EXPECT_EQ(calls, GetParam().calls);
}

// An empty list means that the member is read as a property or constant: "$this->if = $x;" records
// no call, while "$x->for();" records "->for".
const MemberNameCase kMemberNameCases[] = {
    {"PropertyIf", "$this->if = $x;", {}},
    {"PropertyElse", "$y = $this->else;", {}},
    {"NullsafeList", "$y = $x?->list;", {}},
    {"PropertyReturn", "$this->return = 1;", {}},
    {"PropertyThrow", "$this->throw = true;", {}},
    {"MethodFor", "$x->for();", {"->for"}},
    {"StaticNew", "$y = Foo::new();", {"::new"}},
    {"StaticPrint", "Foo::print($x);", {"::print"}},
    {"StaticEcho", "static::echo($x);", {"::echo"}},
    {"StaticTryAndCatch", "Foo::try()->catch($x);", {"::try", "->catch"}},
    {"StaticFunction", "Foo::function($x, [1]);", {"::function"}},
    {"StaticSwitchConstant", "$y = Foo::SWITCH;", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemberNameTest, testing::ValuesIn(kMemberNameCases),
                         [](const testing::TestParamInfo<MemberNameCase>& info) {
                           // gtest puts this into the test's name, so the case names must be
                           // unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

TEST(MemberNameTest, ReturnOfKeywordNamedMethodIsACall) {
  CSFile file("a.php");
  PHPCodeToCSFileConverter().execute(
      file, "<?php\nfunction f() {\n    return Foo::new($a);\n}\n");
  ASSERT_EQ(file.errorMsg, "");
  const CSFunction& f = file.spaceList.at(0).functionList.at(0);
  ASSERT_EQ(f.returnStatementList.size(), 1u);
  const CSReturnStatement& r = f.returnStatementList[0];
  // Here the return itself is real and must be recorded, but "new" after "::" must not turn it
  // into an object creation: it stays an expression with a function call.
  EXPECT_EQ(r.returnType, "expression");
  EXPECT_FALSE(r.hasObjectCreate);
  EXPECT_TRUE(r.hasFunctionCall);
  EXPECT_TRUE(f.scope.objectCreateList.empty());
}

// At block level and in a type's body a member name declares nothing.
TEST(MemberNameTest, DeclaresNothingOutsideBodies) {
  CSFile file("a.php");
  PHPCodeToCSFileConverter().execute(file,
                                     "<?php\nnamespace App;\nRoute::namespace('x');\nFoo::use(1);\n"
                                     "Foo::function();\nFoo::enum();\n"
                                     "class A\n{\n    const B = self::USE | self::FUNCTION;\n}\n");
  ASSERT_EQ(file.errorMsg, "");
  const CSSpace& space = file.spaceList.at(0);
  // Route::namespace('x') comes after the real declaration, so a misread would replace "App" or
  // open a second space.
  EXPECT_EQ(space.nameSpace, "App");
  EXPECT_TRUE(space.useSourceList.empty());
  EXPECT_TRUE(space.functionList.empty());
  EXPECT_TRUE(space.enumList.empty());
  ASSERT_EQ(space.classList.size(), 1u);
  EXPECT_TRUE(space.classList[0].useTraitList.empty());
  EXPECT_TRUE(space.classList[0].functionList.empty());
  // Both keywords in the constant's value, USE and FUNCTION, stay part of that value; the class
  // gains one constant and neither a trait nor a method.
  ASSERT_EQ(space.classList[0].constList.size(), 1u);
}

}  // namespace
}  // namespace qm::php
