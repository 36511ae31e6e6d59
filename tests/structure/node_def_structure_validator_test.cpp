/*
 * Checks the validator that looks for mistakes in a definition tree itself, before a project is
 * compared with it. Each test builds definitions, runs the check and compares its list of marks,
 * which the validator also writes to the rows in __has_error and __error_msg. Definitions are then
 * changed in place and checked by a new validator over the same tables. Covered are placeholders
 * in names, nested units and required extends options.
 */
#include "structure/node_def_structure_validator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "structure/data_set_node_def.h"

namespace qm::structure {
namespace {

// "path: message" of every mark.
std::vector<std::string> marks(const NodeDefStructureValidator& check) {
  std::vector<std::string> out;
  for (const NodeDefError& e : check.errors()) out.push_back(e.path + ": " + e.msg);
  return out;
}

class DefCheck : public ::testing::Test {
 protected:
  // Entity takes free text, Kind has a fixed list of values. Both are known parameters, so a mark
  // on them concerns where they are used.
  void SetUp() override {
    defs.createRoot();
    params.add("Entity", false, {});
    params.add("Kind", true, {"a", "b"});
  }
  // post ends the edit of the row that gotoId made current; the change is in the table only after
  // it.
  void setFlag(int id, const char* field, bool value) {
    ASSERT_TRUE(defs.gotoId(id));
    defs.edit();
    defs.fieldByName(field).setAsBoolean(value);
    defs.post();
  }
  void rename(int id, const char* name) {
    ASSERT_TRUE(defs.gotoId(id));
    defs.edit();
    defs.fieldByName("name").setAsString(name);
    defs.post();
  }
  DataSetNodeDef defs;
  DataSetNodeParam params;
};

TEST_F(DefCheck, NamesParamsAndValueGroups) {
  const int src = defs.addNodeDef("dir", 1, "src");
  const int entity = defs.addNodeDef("dir", src, "[Entity]");
  // [Kind] sets a value here, and {Entity} reads the one set by the directory above, so this name
  // is correct.
  const int both = defs.addNodeDef("file", entity, "{Entity}[Kind].php");
  const int twice = defs.addNodeDef("file", entity, "[Entity].php");
  // [*] and the names dir, file and type are accepted without an entry in the parameter table.
  defs.addNodeDef("file", entity, "[*]_{dir}_{file}_{type}.php");
  const int bad = defs.addNodeDef("dir", src, "bad[name");
  // One mark comes out of this name, and it is about {Gone}, which no parameter defines.
  const int nope = defs.addNodeDef("dir", src, "[Nope]_{Gone}");
  // Kind is a known parameter, but no directory above sets it, which gives another message than an
  // undefined name.
  const int unbound = defs.addNodeDef("dir", src, "{Kind}");
  NodeDefStructureValidator check(defs, params);
  EXPECT_FALSE(check.execute());
  // Marks come in tree order and not in the order in which the definitions were added.
  EXPECT_EQ(marks(check), (std::vector<std::string>{
                              "/root/src/[Entity]/[Entity].php: Param [Entity] is already defined in a parent node",
                              "/root/src/[Nope]_{Gone}: Value {Gone} is not defined",
                              "/root/src/bad[name: Vorige [ is nog niet gesloten",
                              "/root/src/{Kind}: Value {Kind} not set in a parent node as [Kind]",
                          }));
  // The marks are on the table, and the next check clears what was mended.
  ASSERT_TRUE(defs.gotoId(unbound));
  EXPECT_TRUE(defs.fieldByName("__has_error").asBoolean());
  EXPECT_EQ(defs.fieldByName("__error_msg").asString(), "Value {Kind} not set in a parent node as [Kind]");
  // This gives {Kind} below src its missing value. The same change would make [Kind] in the file
  // name a second definition, so that name has to switch to {Kind} as well.
  rename(src, "[Kind]");
  rename(both, "{Entity}{Kind}.php");
  rename(twice, "x.php");
  rename(bad, "bad");
  rename(nope, "nope");
  NodeDefStructureValidator again(defs, params);
  // execute returns true only when nothing was marked.
  EXPECT_TRUE(again.execute()) << ::testing::PrintToString(marks(again));
  ASSERT_TRUE(defs.gotoId(unbound));
  EXPECT_FALSE(defs.fieldByName("__has_error").asBoolean());
  EXPECT_EQ(defs.fieldByName("__error_msg").asString(), "");
}

TEST_F(DefCheck, NestedUnitsAndRequiredExtendsOptions) {
  const int outer = defs.addNodeDef("dir", 1, "Shop");
  const int inner = defs.addNodeDef("dir", outer, "Cart");
  const int other = defs.addNodeDef("dir", 1, "Other");
  const int file = defs.addNodeDef("file", other, "A.php");
  const int cls = defs.addNodeDef("class", file, "A");
  const int base = defs.addNodeDef("extends", cls, "Base");
  defs.addNodeDef("extends", cls, "OtherBase");
  const int single = defs.addNodeDef("class", defs.addNodeDef("file", other, "B.php"), "B");
  // B has a single extends option, so requiring it is fine and must stay unmarked.
  setFlag(defs.addNodeDef("extends", single, "Base"), "is_required", true);
  // A offers Base and OtherBase. Only the option that is flagged as required gets the mark, not
  // its sibling.
  setFlag(base, "is_required", true);
  setFlag(outer, "is_unit", true);
  {
    // A single unit is never marked.
    NodeDefStructureValidator check(defs, params);
    check.execute();
    EXPECT_EQ(marks(check), (std::vector<std::string>{
                                "/root/Other/A.php/C:A/E:Base: required is not possible, the class has more than one extends option"}));
  }
  // Cart lies inside the unit Shop and is marked with that unit's name. Other is a unit beside
  // Shop, which is allowed.
  setFlag(inner, "is_unit", true);
  setFlag(other, "is_unit", true);
  NodeDefStructureValidator check(defs, params);
  EXPECT_FALSE(check.execute());
  EXPECT_EQ(marks(check), (std::vector<std::string>{
                              "/root/Other/A.php/C:A/E:Base: required is not possible, the class has more than one extends option",
                              "/root/Shop/Cart: Unit can't be defined in a unit (Shop)"}));
}

}  // namespace
}  // namespace qm::structure
