/*
 * Pins down the definition tree held in DataSetNodeDef: its sort order, derived fields, paths,
 * inherited code rules and the editing operations on it. Most tests start from one small fixture
 * tree, move the cursor to a node, run an operation that works on that current row, and compare a
 * text outline of the whole table. Reading the outline moves the cursor, so a test has to position
 * it again before the next operation. Refused operations answer with a message and are expected to
 * leave the table as it was. The last tests cover the parent id list and the field layout of the
 * related tables.
 */
#include "structure/data_set_node_def.h"
#include "structure/node_param_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::structure {
namespace {

// "name:type" of every row in table order, indented by level.
std::string outline(DataSetNodeDef& t) {
  std::string out;
  for (t.first(); !t.eof(); t.next()) {
    // The root has level 1, so it gets no indent and each deeper level gets two spaces.
    out += std::string(static_cast<size_t>(t.fieldByName("level").asInteger() - 1) * 2, ' ');
    out += t.fieldByName("name").asString() + ":" + t.fieldByName("node_type").asString() + "\n";
  }
  return out;
}

// Stops at the first match in tree order, so a name used twice gives the upper node; tests that
// need the other one go by its id.
int idOf(DataSetNodeDef& t, const std::string& name) {
  for (t.first(); !t.eof(); t.next())
    if (t.fieldByName("name").asString() == name) return static_cast<int>(t.fieldByName("id").asInteger());
  ADD_FAILURE() << "no node " << name;
  return -1;
}

// ASSERT_TRUE leaves only this helper, so a test goes on after a failed move, with the failure
// recorded.
void go(DataSetNodeDef& t, const std::string& name) { ASSERT_TRUE(t.gotoId(idOf(t, name))); }

int currentId(DataSetNodeDef& t) { return static_cast<int>(t.fieldByName("id").asInteger()); }

// root
//   src (dir, rules 3)
//     model (dir)
//       Shop.php (file)
//         Shop (class)
//           save (method)
//           total (property)
//   doc (dir)
class NodeDefTree : public ::testing::Test {
 protected:
  // Ids are handed out in call order: root 1, src 2, model 3, Shop.php 4, Shop 5, save 6, total 7,
  // doc 8. Expected id lists below rely on this order.
  void SetUp() override {
    t.createRoot();
    src = t.addNodeDef("dir", 1, "src");
    model = t.addNodeDef("dir", src, "model");
    file = t.addNodeDef("file", model, "Shop.php");
    cls = t.addNodeDef("class", file, "Shop");
    method = t.addNodeDef("method", cls, "save");
    property = t.addNodeDef("property", cls, "total");
    doc = t.addNodeDef("dir", 1, "doc");
  }
  DataSetNodeDef t;
  int src = 0, model = 0, file = 0, cls = 0, method = 0, property = 0, doc = 0;
};

TEST_F(NodeDefTree, AddGivesNextIdsDerivedFieldsAndTreeOrder) {
  EXPECT_EQ(src, 2);
  EXPECT_EQ(doc, 8);
  EXPECT_EQ(currentId(t), doc);  // the new node is current
  // doc was added last but comes before src, since siblings are sorted by name and not by id.
  EXPECT_EQ(outline(t),
            "root:dir\n  doc:dir\n  src:dir\n    model:dir\n      Shop.php:file\n"
            "        Shop:class\n          save:method\n          total:property\n");
  go(t, "save");
  // The list runs from the direct parent up to the root and closes with 0, the root's own parent
  // id. Five real ancestors put the method on level 6.
  EXPECT_EQ(t.fieldByName("__parent_ids").asString(), "5,4,3,2,1,0");
  EXPECT_EQ(t.fieldByName("level").asInteger(), 6);
  EXPECT_EQ(t.fieldByName("access").asString(), "public");
  EXPECT_EQ(t.fieldByName("code_rules_id").asInteger(), -1);
  // A node without children accepts everything below it; Shop has two members and therefore does
  // not.
  EXPECT_TRUE(t.fieldByName("__accept_all").asBoolean());
  go(t, "Shop");
  EXPECT_FALSE(t.fieldByName("__accept_all").asBoolean());
  int sequence = 0;
  // sequence numbers the rows from 1 without gaps in tree order, so it must be renewed whenever
  // the tree changes.
  for (t.first(); !t.eof(); t.next()) EXPECT_EQ(t.fieldByName("sequence").asInteger(), ++sequence);
  EXPECT_EQ(t.getParentIds(method), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(t.getParentId(method), cls);
  // An unknown id gives 0, the same answer as for the root's parent.
  EXPECT_EQ(t.getParentId(999), 0);
}

TEST(NodeDefOrder, ChildrenGroupedByTypeInFixedOrderThenByName) {
  DataSetNodeDef t;
  t.createRoot();
  int d = t.addNodeDef("dir", 1, "d");
  t.addNodeDef("file", d, "b.php");
  t.addNodeDef("dir", d, "z");
  t.addNodeDef("file", d, "a.php");
  int f = t.addNodeDef("file", 1, "x.php");
  for (const char* type : {"trait", "enum", "interface", "class", "function"})
    t.addNodeDef(type, f, std::string("N") + type);
  // Added after Nclass yet expected before it: the name decides within the class group, while the
  // group as a whole stays between functions and interfaces.
  int c = t.addNodeDef("class", f, "A");
  for (const char* type : {"const", "use_trait", "use_interface", "extends", "property", "method"})
    t.addNodeDef(type, c, type);
  // The expected text fixes the group order: dir before file, then function, class, interface,
  // enum, trait below a file, and method, property, extends, use_interface, use_trait, const below
  // a class.
  EXPECT_EQ(outline(t),
            "root:dir\n  d:dir\n    z:dir\n    a.php:file\n    b.php:file\n  x.php:file\n"
            "    Nfunction:function\n    A:class\n      method:method\n      property:property\n"
            "      extends:extends\n      use_interface:use_interface\n      use_trait:use_trait\n"
            "      const:const\n    Nclass:class\n    Ninterface:interface\n    Nenum:enum\n"
            "    Ntrait:trait\n");
}

TEST(NodeDefOrder, UnreachableRowsAndUnknownTypesDropAtTheNextSort) {
  DataSetNodeDef t;
  t.createRoot();
  t.addNodeDef("dir", 1, "kept");
  t.addNodeDef("doc", 1, "readme");
  // No row has id 42. Adding such a row is not refused; it just fails to show up in the sorted
  // table, like the row of type "doc" above.
  t.addNodeDef("dir", 42, "orphan");
  EXPECT_EQ(outline(t), "root:dir\n  kept:dir\n");
}

TEST_F(NodeDefTree, PathOfANode) {
  go(t, "Shop");
  // Directories and files stand in the path by name alone, while a class gets the prefix C: and a
  // method M:.
  EXPECT_EQ(t.getPath(), "/root/src/model/Shop.php/C:Shop");
  go(t, "save");
  EXPECT_EQ(t.getPath(), "/root/src/model/Shop.php/C:Shop/M:save");
  go(t, "root");
  EXPECT_EQ(t.getPath(), "/root");
}

// An own value of -1 means that a directory or file takes the value of its parent. The effective
// value goes to a separate field, so the configured one stays readable.
TEST_F(NodeDefTree, CodeRuleConfigurationIsInherited) {
  go(t, "src");
  t.edit();
  t.fieldByName("code_rules_id").setAsInteger(3);
  t.post();
  go(t, "doc");
  t.edit();
  t.fieldByName("code_rules_id").setAsInteger(kCodeRulesNoValidation);
  t.post();
  go(t, "save");
  t.edit();
  // A method can't keep a rule set of its own: after setCodeRuleIds both its fields are expected
  // to be -1, though src above it has 3.
  t.fieldByName("code_rules_id").setAsInteger(7);
  t.post();
  t.setCodeRuleIds();
  struct Case {
    const char* name;
    int own;
    int effective;
  };
  // model and Shop.php have -1 themselves and end up with the 3 of src. doc keeps its own -2, so
  // the root's 1 does not reach it.
  for (const Case& c : {Case{"root", 1, 1}, Case{"src", 3, 3}, Case{"model", -1, 3},
                        Case{"Shop.php", -1, 3}, Case{"save", -1, -1}, Case{"doc", -2, -2}}) {
    SCOPED_TRACE(c.name);
    go(t, c.name);
    EXPECT_EQ(t.fieldByName("code_rules_id").asInteger(), c.own);
    EXPECT_EQ(t.fieldByName("__code_rules_id").asInteger(), c.effective);
  }
}

TEST_F(NodeDefTree, CopiedClassPastedOntoAFileIsADeepCopyWithNewIds) {
  int other = t.addNodeDef("file", model, "Cart.php");
  go(t, "Shop");
  t.setCopyItem();
  EXPECT_EQ(t.itemAction(), "copy");
  ASSERT_TRUE(t.gotoId(doc));
  // The refusal leaves the copy action pending, which is why the paste onto the other file works
  // without a second setCopyItem.
  EXPECT_EQ(t.pasteItem(), "Target can't be a directory");
  ASSERT_TRUE(t.gotoId(other));
  EXPECT_EQ(t.pasteItem(), "");
  // After the paste the target is the current row, not the new copy.
  EXPECT_EQ(currentId(t), other);
  EXPECT_EQ(t.itemAction(), "");
  EXPECT_EQ(outline(t),
            "root:dir\n  doc:dir\n  src:dir\n    model:dir\n      Cart.php:file\n"
            "        Shop:class\n          save:method\n          total:property\n"
            "      Shop.php:file\n        Shop:class\n          save:method\n"
            "          total:property\n");
  std::vector<int> ids;
  for (t.first(); !t.eof(); t.next()) ids.push_back(currentId(t));
  // Table order is tree order, so the ids must be sorted before adjacent_find can see duplicates
  // and before back() is the highest.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids must stay unique";
  // Cart.php took 9, and the copied class with its two members took 10, 11 and 12.
  EXPECT_EQ(ids.back(), 12);
  // A paste that succeeds ends the action for a copy too, so one copy can be pasted once.
  EXPECT_EQ(t.pasteItem(), "No cut or copy action active");
}

TEST_F(NodeDefTree, CutAndPasteMovesTheSubtree) {
  go(t, "model");
  t.setMoveItem();
  ASSERT_TRUE(t.gotoId(doc));
  EXPECT_EQ(t.pasteItem(), "");
  EXPECT_EQ(outline(t),
            "root:dir\n  doc:dir\n    model:dir\n      Shop.php:file\n        Shop:class\n"
            "          save:method\n          total:property\n  src:dir\n");
  go(t, "save");
  // A move keeps the ids and rewrites the ancestors: model is still 3, but 8 (doc) now stands
  // where 2 (src) was, and this reaches down to the method.
  EXPECT_EQ(t.fieldByName("__parent_ids").asString(), "5,4,3,8,1,0");
  go(t, "src");
  // src lost its only child, so the derived flag has to flip back to accepting everything.
  EXPECT_TRUE(t.fieldByName("__accept_all").asBoolean());
}

// Goes through the reasons for which a paste is refused. canPaste, getPasteError and pasteItem
// must agree on each of them, and the table must not change.
TEST_F(NodeDefTree, PasteRefusals) {
  int other = t.addNodeDef("file", doc, "Other.php");
  int trait = t.addNodeDef("trait", other, "T");
  int argument = t.addNodeDef("argument", method, "x");
  int iface = t.addNodeDef("interface", other, "I");
  int enumId = t.addNodeDef("enum", other, "E");
  int extends = t.addNodeDef("extends", cls, "Base");
  int twin = t.addNodeDef("dir", doc, "model");
  struct Case {
    const char* item;  // name of the node cut (the first in tree order)
    int target;
    const char* message;
  };
  // The cases for src show that a target inside the cut subtree and the node itself have separate
  // messages. A directory is otherwise a legal target for a directory, so type checks alone would
  // let both through.
  const std::vector<Case> cases = {
      {"src", model, "Can not move or copy to a child"},
      {"src", src, "Can't execute action target node is the same as the source node"},
      {"Shop", doc, "Target can't be a directory"},
      {"save", other, "Target can't be a file"},
      {"Shop", cls, "Target can't be a class"},
      {"Shop", method, "Target can't be a method"},
      {"total", enumId, "Target can't be a enum"},
      {"total", iface, "Target can't be a interface"},
      {"Base", trait, "Target can't be a trait"},
      {"save", argument, "Target can't be a argument"},
      {"save", property, "Target not selectable"},
      {"save", extends, "Target not selectable"},
  };
  const std::string before = outline(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " -> " + std::to_string(c.target));
    go(t, c.item);
    // Each round replaces the action left pending by the refusal before it.
    t.setMoveItem();
    ASSERT_TRUE(t.gotoId(c.target));
    EXPECT_FALSE(t.canPaste());
    EXPECT_EQ(t.getPasteError(), c.message);
    EXPECT_EQ(t.pasteItem(), c.message);
    EXPECT_EQ(outline(t), before);
  }
  // Reached by id, because a search by name would stop at the twin: doc sorts before src.
  ASSERT_TRUE(t.gotoId(model));
  t.setMoveItem();
  ASSERT_TRUE(t.gotoId(twin));
  EXPECT_EQ(t.pasteItem(), "Can't execute action target node has same name and type");
  // A trait does accept a method; it was refused above only for the extends node "Base".
  go(t, "save");
  t.setMoveItem();
  ASSERT_TRUE(t.gotoId(trait));
  EXPECT_TRUE(t.canPaste());

  // The node cut was deleted before the paste.
  ASSERT_TRUE(t.gotoId(method));
  // The pending cut still names this node, so the paste has to notice that it is gone.
  t.deleteNode();
  const std::string withoutItem = outline(t);
  ASSERT_TRUE(t.gotoId(trait));
  EXPECT_EQ(t.pasteItem(), "Item not found");
  EXPECT_EQ(outline(t), withoutItem);
}

// copyNode reports a missing source by throwing, unlike the paste and delete calls, which return a
// message.
TEST_F(NodeDefTree, CopyNodeOfAMissingSourceThrows) {
  try {
    t.copyNode(77, 1);
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Node \"77\" not found");
  }
}

TEST_F(NodeDefTree, DeleteRemovesTheSubtreeByIdListNotBySubstring) {
  // Ids 2 and 12: "12" holds "2" as text but is no descendant of node 2.
  t.addNodeDef("dir", doc, "d9");
  t.addNodeDef("dir", doc, "d10");
  t.addNodeDef("dir", doc, "d11");
  int twelve = t.addNodeDef("dir", doc, "d12");
  // The names d9 to d12 are meant to equal the ids, and the case proves nothing unless the last
  // one really is 12.
  ASSERT_EQ(twelve, 12);
  ASSERT_TRUE(t.gotoId(src));
  t.deleteNode();
  // Deleting makes the parent the current row, here the root.
  EXPECT_EQ(currentId(t), 1);
  // Names sort as text, so d10 comes before d9.
  EXPECT_EQ(outline(t), "root:dir\n  doc:dir\n    d10:dir\n    d11:dir\n    d12:dir\n    d9:dir\n");
}

// The children move up one level into the place of the deleted directory, taking their subtrees
// with them. Only a directory can be dissolved this way, and the root is refused although it is
// one.
TEST_F(NodeDefTree, DeleteKeepingChildren) {
  go(t, "Shop");
  EXPECT_EQ(t.deleteNodeKeepChilds(), "Only dir node can be deleted and keeping children");
  go(t, "model");
  EXPECT_EQ(t.deleteNodeKeepChilds(), "");
  EXPECT_EQ(currentId(t), src);
  EXPECT_EQ(outline(t),
            "root:dir\n  doc:dir\n  src:dir\n    Shop.php:file\n      Shop:class\n"
            "        save:method\n        total:property\n");
  go(t, "root");
  EXPECT_EQ(t.deleteNodeKeepChilds(), "The root node can't be deleted");
}

TEST_F(NodeDefTree, DeleteKeepingChildrenRefusesANameClashWithASibling) {
  int a = t.addNodeDef("dir", doc, "a");
  (void)a;
  t.addNodeDef("dir", doc, "b");
  // The clash is on the name alone: this b is a file, the b inside doc a directory.
  t.addNodeDef("file", 1, "b");
  const std::string before = outline(t);
  ASSERT_TRUE(t.gotoId(doc));
  EXPECT_EQ(t.deleteNodeKeepChilds(),
            "Rename \"b\" before deleting, another node with this names exists on the parent level.");
  // The child named a has no clash but must not have moved either, so the check has to come before
  // the first change.
  EXPECT_EQ(outline(t), before);
}

TEST_F(NodeDefTree, MoveOneUp) {
  go(t, "Shop.php");
  EXPECT_EQ(t.moveNodeOneUp(), "");
  // The old parent's parent becomes current, not the moved node.
  EXPECT_EQ(currentId(t), src);
  EXPECT_EQ(outline(t),
            "root:dir\n  doc:dir\n  src:dir\n    model:dir\n    Shop.php:file\n      Shop:class\n"
            "        save:method\n        total:property\n");
  const std::string before = outline(t);
  // src lies directly below the root, so one level up would put it beside the root.
  go(t, "src");
  EXPECT_EQ(t.moveNodeOneUp(), "Node can't be moved above the root");
  go(t, "root");
  EXPECT_EQ(t.moveNodeOneUp(), "Node can't be moved above the root");
  EXPECT_EQ(outline(t), before);
}

// An operation has to see the whole tree, even rows that the view filter hides. Afterwards the
// filter text and its active state must be back, with the new node current.
TEST_F(NodeDefTree, OperationsKeepTheViewFilter) {
  t.setFilter("node_type = 'dir'");
  t.setFiltered(true);
  ASSERT_TRUE(t.locate("name", {Value("doc")}));
  t.addNodeDef("dir", doc, "inner");
  EXPECT_TRUE(t.filtered());
  EXPECT_EQ(t.filter(), "node_type = 'dir'");
  EXPECT_EQ(t.fieldByName("name").asString(), "inner");
  for (t.first(); !t.eof(); t.next()) EXPECT_EQ(t.fieldByName("node_type").asString(), "dir");
}

TEST(NodeDefTypes, ChildrenOfferedPerType) {
  EXPECT_EQ(DataSetNodeDef::childTypesOf("dir"), (std::vector<std::string>{"dir", "file"}));
  EXPECT_EQ(DataSetNodeDef::childTypesOf("argument"), (std::vector<std::string>{"argument_type"}));
  // An empty list means that nothing can be added below this type.
  EXPECT_TRUE(DataSetNodeDef::childTypesOf("property").empty());
  EXPECT_TRUE(DataSetNodeDef::childTypesOf("const").empty());
}

TEST(IdToParentIdList, ChainsAndMissingIds) {
  IdToParentIdList list;
  EXPECT_TRUE(list.add(1, 0));
  EXPECT_TRUE(list.add(2, 1));
  EXPECT_TRUE(list.add(5, 2));
  // A second add for the same id is refused and the first parent stays, so id 2 still answers 1.
  EXPECT_FALSE(list.add(2, 9));
  EXPECT_EQ(list.getParentId(2), 1);
  // Here an unknown id gives -1, while DataSetNodeDef::getParentId gives 0.
  EXPECT_EQ(list.getParentId(3), -1);
  EXPECT_TRUE(list.hasId(5));
  // 0 occurs only as a parent and was not added as an id itself.
  EXPECT_FALSE(list.hasId(0));
  // The list starts with the id asked for, unlike getParentIds of the table, and ends with the
  // first id that has no entry: 5, 2, 1, 0.
  EXPECT_EQ(list.getParentIds(5), (std::vector<int>{5, 2, 1, 0}));
  EXPECT_EQ(list.getParentIds(7), (std::vector<int>{7}));
  IdToParentIdList cycle;
  cycle.add(1, 2);
  cycle.add(2, 1);
  // The walk ends as soon as an id comes up again; the repeated id is still listed, so a cycle
  // can't loop forever.
  EXPECT_EQ(cycle.getParentIds(1), (std::vector<int>{1, 2, 1}));
}

// Pins field names and their order for the structure tables, together with the table names, which
// differ from the class names. A change in the layout shows up here first.
TEST(NodeDefTables, FieldsInOrder) {
  auto names = [](const MemTable& t) {
    std::vector<std::string> out;
    for (const FieldDef& def : t.fieldDefs()) out.push_back(def.name);
    return out;
  };
  DataSetNodeDef def;
  EXPECT_EQ(def.name(), "DataSetFileDef");
  EXPECT_EQ(names(def),
            (std::vector<std::string>{"id", "parent_id", "__parent_ids", "__rulename", "sequence", "level",
                                      "node_type", "name", "is_required", "__accept_all", "description",
                                      "file_type", "code_rules_id", "__code_rules_id", "is_unit", "access",
                                      "is_abstract", "is_final", "is_magic", "is_readonly", "is_static",
                                      "__has_error", "__error_msg"}));
  DataSetNodeParam param;
  EXPECT_EQ(param.name(), "DataSetParam");
  EXPECT_EQ(names(param), (std::vector<std::string>{"id", "name", "description", "min_char_count",
                                                    "max_char_count", "use_values", "values"}));
  // add returns the new id and stores the value list as one text joined with commas; a maximum
  // length of 255 is filled in without being passed.
  EXPECT_EQ(param.add("p", true, {"a", "b"}), 1);
  EXPECT_EQ(param.fieldByName("values").asString(), "a,b");
  EXPECT_EQ(param.fieldByName("max_char_count").asInteger(), 255);
  DataSetNodeValue value;
  EXPECT_EQ(value.name(), "DataSetValue");
  EXPECT_EQ(names(value), (std::vector<std::string>{"id", "file_id", "param_name", "name", "value"}));
  DataSetNodeExample example;
  EXPECT_EQ(example.fieldDefs().front().type, FieldType::AutoInc);
  EXPECT_EQ(names(example).back(), "file_def_parent_ids");
}

}  // namespace
}  // namespace qm::structure
