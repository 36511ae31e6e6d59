/*
 * Checks the converter's static helpers for names, types, code excerpts and variable counts, and
 * the arithmetic of CodeTotals, on literal inputs without a database. The tests share no state.
 * Larger groups of inputs sit in a local table of cases, and a failing case is reported with its
 * input so that it can be found in the table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/code_totals.h"
#include "store/cs_file_to_dataset_converter.h"
#include "support/text.h"

namespace qm::store {
namespace {

using Converter = CSFileToDatasetConverter;

TEST(ConverterNamingTest, NameCaseAndWordCount) {
  struct Case {
    const char* name;
    const char* nameCase;
    int words;
  };
  const Case cases[] = {
      {"MAX_SIZE", "A", 2},
      {"$UserName", "P", 2},
      {"user_name", "S", 2},
      {"user", "L", 0},
      {"UserService", "P", 2},
      {"getName", "C", 2},
      {"$getHTTPResponse", "C", 2},  // one run of capitals, plus the first word
      {"__construct", "S", 1},
      {"__FILE__", "A", 2},  // leading underscores do not start a word
      {"MAX__SIZE", "A", 2},
      {"ID", "A", 1},
      {"Id", "P", 1},
      {"get_Name", "U", 0},
      {"my-file", "U", 0},
      {"123", "U", 0},
      {"", "U", 0},
      {"$_GET", "A", 2},
      {"\xC9t\xE9", "L", 0},  // letters outside A-Z do not count
      {"App\\Model", "P", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converter::getNameCase(c.name), c.nameCase) << c.name;
    // The count is given the expected case letter, not the computed one, so an error in
    // getNameCase does not spoil this check as well. The letter decides how words are found: L and
    // U give 0, while MAX__SIZE under A gives 2, the doubled underscore adding no empty word.
    EXPECT_EQ(Converter::getNameWordCount(c.name, c.nameCase), c.words) << c.name;
  }
}

TEST(ConverterNamingTest, NameSpaceAndNameSplitAtTheLastBackslash) {
  EXPECT_EQ(Converter::getNameSpace("App\\Model\\User"), "App\\Model");
  EXPECT_EQ(Converter::getName("App\\Model\\User"), "User");
  EXPECT_EQ(Converter::getNameSpace("-global-\\Foo"), "-global-");
  EXPECT_EQ(Converter::getNameSpace("User"), "");
  EXPECT_EQ(Converter::getName("User"), "User");
  EXPECT_EQ(Converter::getName("App\\"), "");
  EXPECT_EQ(Converter::getName(""), "");
}

TEST(ConverterNamingTest, WordLists) {
  struct Case {
    const char* value;
    bool scalar;
    bool anonymous;
    bool debug;
  };
  // Values are compared whole and without regard to case: ARRAY and Var_Dump match, but ?int and
  // int|string are not scalar although they contain int.
  const Case cases[] = {
      {"int", true, false, false},     {"Boolean", true, false, false},
      {"ARRAY", true, true, false},    {"stdClass", false, true, false},
      {"mixed", false, true, false},   {"?int", false, false, false},
      {"int|string", false, false, false}, {"print_r", false, false, true},
      {"Var_Dump", false, false, true}, {"printf", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converter::isScalar(c.value), c.scalar) << c.value;
    EXPECT_EQ(Converter::isAnonymousType(c.value), c.anonymous) << c.value;
    EXPECT_EQ(Converter::isDebugStatement(c.value), c.debug) << c.value;
  }
  // Counts the parts between bars; an empty type has 0 parts, not 1.
  EXPECT_EQ(Converter::getTypeCount(""), 0);
  EXPECT_EQ(Converter::getTypeCount("int"), 1);
  EXPECT_EQ(Converter::getTypeCount("int|string|null"), 3);
}

TEST(ConverterNamingTest, StructureLogicFactorRoundsTenthsHalfToEven) {
  struct Case {
    int tokens;
    int logic;
    double factor;
  };
  // Ties decide these cases: 5/20 is 0.25 and goes down to 0.2, 15/20 is 0.75 and goes up to 0.8.
  // The factor may pass 1, as 9/4 = 2.25 gives 2.2, and zero tokens give 0 instead of a division
  // by zero.
  const Case cases[] = {
      {20, 7, 0.4}, {20, 5, 0.2}, {20, 15, 0.8}, {20, 3, 0.2}, {3, 1, 0.3},
      {3, 2, 0.7},  {10, 10, 1.0}, {4, 9, 2.2},  {0, 5, 0.0}, {7, 0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(Converter::getStructureLogicFactor(c.tokens, c.logic), c.factor)
        << c.logic << "/" << c.tokens;
}

TEST(ConverterNamingTest, CodeExcerptJoinsLinesWithoutBreaks) {
  const std::string content = "<?php\r\nif ($a &&\n    $b) {\rreturn 1;\n";
  const std::vector<std::string_view> lines = text::splitLines(content);
  struct Case {
    int firstLine, firstChar, lastLine, lastChar;
    const char* code;
  };
  const Case cases[] = {
      {2, 1, 2, 2, "if"},
      {2, 4, 3, 7, "($a &&    $b)"},
      {1, 1, 4, 6, "<?phpif ($a &&    $b) {return"},
      {3, 5, 3, 100, "$b) {"},
      {3, 5, 2, 1, ""},  // last before first
      {0, 0, 0, 0, ""},  // unset positions
      {4, 8, 9, 3, "1;"}, // lines past the end are empty
  };
  for (const Case& c : cases)
    EXPECT_EQ(Converter::getCode(lines, c.firstLine, c.firstChar, c.lastLine, c.lastChar), c.code)
        << c.firstLine << ":" << c.firstChar << "-" << c.lastLine << ":" << c.lastChar;
}

TEST(ConverterNamingTest, VarCountTakesEachNameOnceAndLeavesThisOut) {
  struct Case {
    std::vector<const char*> names;
    int count;
  };
  const Case cases[] = {
      {{}, 0},
      {{"$this", "$THIS"}, 0},
      {{"$b", "$a", "$b", "$this", "$a", "$c"}, 3},
      {{"$a", "$A"}, 2},  // names differ in case
  };
  for (const Case& c : cases) {
    php::CSScope scope;
    // All entries get the same position, so only the names can tell them apart.
    for (const char* name : c.names) scope.varList.emplace_back(name, 1, 1);
    EXPECT_EQ(Converter::getVarCount(scope), c.count) << c.names.size();
  }
}

TEST(ConverterNamingTest, TotalsClearKeepsDependencyCountsAndAddTakesTheDeepestNesting) {
  CodeTotals a;
  a.methodCount = 2;
  a.maxNestingDepth = 3;
  a.constCount = 4;
  a.dependencyCount = 5;
  a.relatedDependencyCount = 6;
  a.tokenSurface = 7;
  // The copy is taken before the first add, so that add doubles the summed fields: methodCount 2 +
  // 2 = 4.
  CodeTotals b = a;
  b.maxNestingDepth = 1;
  a.add(b);
  EXPECT_EQ(a.methodCount, 4);
  EXPECT_EQ(a.maxNestingDepth, 3);
  EXPECT_EQ(a.constCount, 8);
  EXPECT_EQ(a.dependencyCount, 5);
  EXPECT_EQ(a.relatedDependencyCount, 6);
  EXPECT_EQ(a.tokenSurface, 14);
  b.maxNestingDepth = 9;
  a.add(b);
  EXPECT_EQ(a.maxNestingDepth, 9);
  a.clear();
  EXPECT_EQ(a.methodCount, 0);
  EXPECT_EQ(a.maxNestingDepth, 0);
  EXPECT_EQ(a.tokenSurface, 0);
  // clear() leaves constCount alone too: 4 + 4 + 4 from the two adds is still there.
  EXPECT_EQ(a.constCount, 12);
  EXPECT_EQ(a.dependencyCount, 5);
  EXPECT_EQ(a.relatedDependencyCount, 6);
}

}  // namespace
}  // namespace qm::store
