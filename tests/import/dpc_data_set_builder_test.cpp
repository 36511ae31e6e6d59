/*
 * Feeds small hand-made tables of types, members and uses through DpcDataSetBuilder and compares
 * the dependency rows it emits. The build helper sets both callbacks before execute, since rows
 * are delivered through onRow, and flattens each row to one string, so that a single comparison
 * covers content and order. A separate test pins which type names count as a dependency.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/dpc_data_set_builder.h"

using namespace qm::import;

namespace {

std::vector<std::string> build(const DpcSource& source) {
  DpcDataSetBuilder builder;
  builder.isInternalClass = [](const std::string& name) { return name == "Exception" || name == "ArrayObject"; };
  std::vector<std::string> rows;
  builder.onRow = [&](const DpcRow& r) {
    rows.push_back(r.dpcType + " " + r.objectType + ":" + r.objectNamespace + "\\" + r.objectName + " -> " +
                   r.dpcObjectType + ":" + r.dpcObjectNamespace + "\\" + r.dpcObjectName + " df" +
                   std::to_string(r.dpcFileId) + " f" + std::to_string(r.fileId) + "@" + std::to_string(r.lineNr) +
                   "," + std::to_string(r.charNr));
  };
  builder.execute(source);
  return rows;
}

}  // namespace

TEST(DpcDataSetBuilderTest, TypeNameTest) {
  struct Case {
    const char* name;
    bool isType;
  };
  // Case, surrounding blanks, a leading "?" and a trailing "[]" do not hide a built-in name. A
  // union is not taken apart, so "int|string" passes, and so does the empty name; skipping empty
  // names is up to the caller.
  for (const Case c : {Case{"?int", false}, Case{"string[]", false}, Case{" Self ", false}, Case{"$this", false},
                       Case{"Exception", false}, Case{"User", true}, Case{"int|string", true}, Case{"?User", true},
                       Case{"", true}})
    EXPECT_EQ(isDpcType(c.name), c.isType) << c.name;
}

TEST(DpcDataSetBuilderTest, MakesOneRowPerDependencyInPassOrder) {
  DpcSource s;
  s.classes = {{1, 10, 3, 1, "App", "User", "App", "Base"},
               {2, 11, 4, 1, "App", "Base", "", ""},
               {3, 12, 5, 1, "App", "Err", "", "Exception"},
               {4, 12, 9, 1, "App", "Box", "", "?int"}};
  s.enums = {{1, 13, 2, 1, "App", "Status", "", ""}};
  s.traits = {{1, 14, 2, 1, "App", "Stamps", "", ""}};
  // When the first type pair is empty the second one is used: the second method names Status only
  // there and still gives an R row.
  s.methods = {{"C", "App", "User", "App", "Base", "", "", false, false, 10, 8, 5},
               {"C", "App", "User", "", "", "App", "Status", false, false, 10, 9, 5},
               {"C", "App", "User", "", "int", "", "", true, false, 10, 10, 5},
               {"C", "App", "User", "", "?string", "", "", false, false, 10, 11, 5}};
  s.properties = {{"C", "App", "User", "", "string", "", "", false, 10, 6, 5},
                  {"C", "App", "User", "", "", "App", "Status", false, 10, 7, 5},
                  {"C", "App", "User", "", "", "", "int", true, 10, 7, 9}};
  s.arguments = {{"C", "App", "User", "App", "Status", "", "", false, false, 10, 8, 20},
                 {"C", "App", "User", "", "Closure", "", "", true, false, 10, 8, 30},
                 {"C", "App", "User", "", "", "App", "Missing", false, false, 10, 8, 40}};
  // The last three numbers are the ids of the using class, enum and trait, with 0 where one does
  // not apply. All three tables have an id 1, so the column decides which type is meant.
  s.traitUses = {{"Stamps", "App", 0, 1, 0}, {"Stamps", "App", 0, 0, 1}};
  s.interfaceImplements = {{"Countable", "", 1, 0, 0}};
  s.objectCreates = {{"C", "App", "User", "App", "Base", false, false, 10, 12, 9},
                     {"C", "App", "User", "", "ArrayObject", true, false, 10, 13, 9},
                     {"C", "App", "User", "", "$cls", false, true, 10, 14, 9}};

  EXPECT_EQ(build(s), (std::vector<std::string>{
                          "E C:App\\User -> C:App\\Base df11 f10@3,1",
                          "R C:App\\User -> C:App\\Base df11 f10@8,5",
                          "R C:App\\User -> E:App\\Status df0 f10@9,5",
                          "P C:App\\User -> E:App\\Status df0 f10@7,5",
                          "A C:App\\User -> E:App\\Status df0 f10@8,20",
                          "A C:App\\User -> C:App\\Missing df0 f10@8,40",
                          "U E:App\\Status -> T:App\\Stamps df0 f13@2,1",
                          "U T:App\\Stamps -> T:App\\Stamps df0 f14@2,1",
                          "I C:App\\User -> I:\\Countable df0 f10@3,1",
                          "O C:App\\User -> C:App\\Base df11 f10@12,9",
                      }));
  EXPECT_TRUE(build(DpcSource{}).empty());
}
