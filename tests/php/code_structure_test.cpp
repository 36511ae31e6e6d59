/*
 * Checks how a PHP name written in a block becomes a full path, using the imports and namespace of
 * a CSSpace. Table cases run through both the CSSpace method and CSImportLookup, so the two must
 * stay in agreement. The lookup has to be synced with the space before it is asked, and again
 * after imports are added.
 */
#include "php/code_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::php {
namespace {

// The import's name is the last word of its path, so Lib\Bar gives Bar. Without a backslash rfind
// returns npos, and npos + 1 is 0, which keeps the whole path.
CSUseSource import(const std::string& path, const std::string& alias = {}) {
  CSUseSource use(path.substr(path.rfind('\\') + 1), 1, 1);
  use.path = path;
  use.alias = alias;
  return use;
}

struct ResolveCase {
  const char* name;
  std::string nameSpace;
  std::vector<CSUseSource> imports;
  std::string written;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class SourcePathTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(SourcePathTest, ResolvesNameAsWrittenInBlock) {
  const ResolveCase& c = GetParam();
  CSSpace space;
  space.nameSpace = c.nameSpace;
  space.useSourceList = c.imports;
  EXPECT_EQ(space.getSourcePathByName(c.written), c.expected);
  CSImportLookup lookup;
  lookup.sync(space);
  EXPECT_EQ(lookup.getSourcePathByName(space, c.written), c.expected);
}

// Aliases are tried before last words, and the earliest entry wins within either group. In the
// global space a single word gets the -global- prefix, but a qualified name such as Sub\Thing
// stays without it. A leading backslash bypasses the imports: \Countable ignores Lib\Countable.
const ResolveCase kResolveCases[] = {
    {"EmptyName", "App", {}, "", ""},
    {"ImportByLastWord", "App", {import("Lib\\Bar")}, "Bar", "Lib\\Bar"},
    {"AliasWinsOverLastWord", "App", {import("Lib\\Bar"), import("Lib\\Other", "Bar")}, "Bar",
     "Lib\\Other"},
    {"FirstOfTwoLastWordsWins", "App", {import("Lib\\Bar"), import("Other\\Bar")}, "Bar",
     "Lib\\Bar"},
    {"FirstOfTwoAliasesWins", "App", {import("Lib\\One", "X"), import("Lib\\Two", "X")}, "X\\Y",
     "Lib\\One\\Y"},
    {"AliasIsCaseSensitive", "App", {import("Lib\\Other", "Bar")}, "bar", "App\\bar"},
    {"UnqualifiedInNamespace", "App", {}, "Bar", "App\\Bar"},
    {"UnqualifiedInGlobalSpace", "-global-", {}, "Bar", "-global-\\Bar"},
    {"FullyQualifiedSingleWord", "App", {import("Lib\\Countable")}, "\\Countable",
     "-global-\\Countable"},
    {"GlobalPathUnchanged", "App", {}, "-global-\\Foo", "-global-\\Foo"},
    {"FullyQualifiedPathDropsLeadingBackslash", "App", {}, "\\Lib\\Foo", "Lib\\Foo"},
    {"QualifiedFirstSegmentImported", "App", {import("Lib\\Models")}, "Models\\User",
     "Lib\\Models\\User"},
    {"QualifiedFirstSegmentAliased", "App", {import("Vendor\\Pkg", "P")}, "P\\Factory",
     "Vendor\\Pkg\\Factory"},
    {"QualifiedRelativeToNamespace", "App", {}, "Sub\\Thing", "App\\Sub\\Thing"},
    {"QualifiedInGlobalSpace", "-global-", {}, "Sub\\Thing", "Sub\\Thing"},
};

TEST(ImportLookupTest, SyncTakesInImportsAppendedLater) {
  CSSpace space;
  space.nameSpace = "App";
  CSImportLookup lookup;
  lookup.sync(space);
  EXPECT_EQ(lookup.getSourcePathByName(space, "Bar"), "App\\Bar");
  space.useSourceList.push_back(import("Lib\\Bar"));
  lookup.sync(space);
  EXPECT_EQ(lookup.getSourcePathByName(space, "Bar"), "Lib\\Bar");
  // The alias must displace the last word that matched a step earlier, so a later sync cannot
  // simply keep the entry already found for Bar.
  space.useSourceList.push_back(import("Lib\\Other", "Bar"));
  lookup.sync(space);
  EXPECT_EQ(lookup.getSourcePathByName(space, "Bar"), "Lib\\Other");
}

INSTANTIATE_TEST_SUITE_P(Cases, SourcePathTest, testing::ValuesIn(kResolveCases),
                         [](const testing::TestParamInfo<ResolveCase>& info) {
                           // The text becomes part of the test's name, so case names must be
                           // unique and made of letters and digits, without blanks.
                           return std::string(info.param.name);
                         });

TEST(CodeStructureTest, NewBlockStartsInGlobalNamespaceWithoutCloseTag) {
  const CSSpace space(std::string(), 3, 1);
  EXPECT_EQ(space.nameSpace, "-global-");
  EXPECT_FALSE(space.closeTag.has_value());
  const CSFunction function;
  EXPECT_EQ(function.access, "public");
}

}  // namespace
}  // namespace qm::php
