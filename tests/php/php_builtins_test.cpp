/*
 * Pins the catalogues of PHP built-in functions and classes to fixed expectations. Function names
 * are looked up by exact case, class names without regard to case. Whether a name is a catalogued
 * function and whether it is on the regular-expression list are separate questions with separate
 * answers. The tests just read the catalogues, so they depend on no order among themselves.
 */
#include "php/php_builtins.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qm::php {
namespace {

TEST(PHPInternalFunctions, Lookups) {
  const PHPInternalFunctions& f = phpInternalFunctions();
  // The two flags are independent: preg_last_error_msg is on the regular-expression list yet is no
  // catalogued function, so neither lookup can stand in for the other.
  struct Case {
    const char* name;
    bool isFunction;
    bool isRegExp;
  } cases[] = {
      {"strlen", true, false},           {"echo", true, false},
      {"print", true, false},            {"mysqli_query", true, false},
      {"session_create_id", true, false}, {"_", true, false},
      {"cli_get_process_title", true, false},
      {"preg_match", true, true},        {"preg_replace", true, true},
      {"preg_last_error_msg", false, true},
      {"isset", false, false},           {"StrLen", false, false},
      {"ereg", false, false},            {"array", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.isFunction(c.name), c.isFunction) << c.name;
    EXPECT_EQ(f.isRegExpFunction(c.name), c.isRegExp) << c.name;
  }
}

TEST(PHPInternalFunctions, CatalogueContents) {
  const PHPInternalFunctions& f = phpInternalFunctions();
  auto functions = f.functions();
  // Fatal on a wrong size, because front(), back() and functions[4] below need entries to read.
  ASSERT_EQ(functions.size(), 1770u);
  EXPECT_EQ(functions.front().name, "zend_version");
  EXPECT_EQ(functions[4].name, "strlen");
  EXPECT_EQ(functions.back().name, "cli_get_process_title");

  std::set<std::string> distinct;
  size_t regExp = 0;
  for (const PHPFunction& fn : functions) {
    distinct.insert(fn.name);
    if (fn.isRegExp) {
      ++regExp;
      EXPECT_EQ(fn.name, "preg_match");
    }
    // Compares addresses, not names: the lookup has to return the entry inside the catalogue, so a
    // second entry with the same name would fail here as well.
    EXPECT_EQ(f.findFunction(fn.name), &fn);
  }
  EXPECT_EQ(distinct.size(), functions.size());
  EXPECT_EQ(regExp, 1u);
  for (const char* absent : {"isset", "empty", "unset", "list", "array", "die", "exit", "eval", "include", "require"})
    EXPECT_FALSE(f.isFunction(absent)) << absent;

  const std::vector<std::string> expectedRegExp = {
      "preg_grep",    "preg_last_error_msg",         "preg_last_error",       "preg_match_all",
      "preg_match",   "preg_quote",                  "preg_replace_callback_array",
      "preg_replace_callback", "preg_replace",       "preg_split"};
  // Order counts too: a longer name stands before its own prefix, such as preg_match_all before
  // preg_match.
  EXPECT_EQ(f.regExpFunctions(), expectedRegExp);
}

TEST(PHPInternalClasses, CaseInsensitiveLookup) {
  const PHPInternalClasses& c = phpIntClasses();
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {{"STDCLASS", true}, {"datetime", true}, {"ReflectionClass", true}, {"Array", true},
               {"Date", true},     {"Exception", false}, {"", false},          {"DateTimeImmutable", false}};
  for (const auto& k : cases) EXPECT_EQ(c.isInternalClass(k.name), k.expected) << k.name;
  // The map is keyed by the lower-case name and holds the PHP spelling as its value.
  EXPECT_EQ(c.classes().at("stdclass"), "stdClass");
  EXPECT_EQ(c.classes().size(), 5u);
}

TEST(PHPFunction, SetIsRegExpChains) {
  PHPFunction f("x");
  EXPECT_EQ(&f.setIsRegExp(), &f);
  EXPECT_TRUE(f.isRegExp);
  EXPECT_FALSE(f.setIsRegExp(false).isRegExp);
}

}  // namespace
}  // namespace qm::php
