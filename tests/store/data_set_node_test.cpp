/*
 * Exercises the in-memory node tree: its columns, the parent chains, the paths built from them,
 * and the unfolding and folding of nodes. The fixture posts a small tree and then fills the parent
 * chains. Paths, node data, showChilds() and hideChilds() work on the current record, so tests
 * first move there, usually with gotoRecordById(). Nodes refer to each other by id alone, so
 * missing and circular parents are covered too.
 */
#include "store/data_set_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/snapshot_schema.h"

namespace qm::store {
namespace {

TEST(DataSetNodeColumnsTest, TheNodeTreeHasTheNodeTableColumns) {
  DataSetNode nodes;
  const TableDef* table = findTable("node");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(nodes.name(), "DataSetNode");
  EXPECT_EQ(nodes.getTableName(), "node");
  EXPECT_TRUE(nodes.active());
  // Has to be fatal: the loop below indexes both lists with the same i. It also pins the order of
  // the columns, not just their names.
  ASSERT_EQ(nodes.fieldDefs().size(), table->columns.size());
  for (size_t i = 0; i < table->columns.size(); ++i) {
    EXPECT_EQ(nodes.fieldDefs()[i].name, table->columns[i].name);
    EXPECT_EQ(nodes.fieldDefs()[i].type, table->columns[i].type) << table->columns[i].name;
  }
}

// The tree is src (1) > Model (2) > User.php (3) > User (4) > getName (5), with index.php (6)
// directly under src and node 7 outside the tree.
class DataSetNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add(1, 0, "dir", "src");
    add(2, 1, "dir", "Model");
    add(3, 2, "file", "User.php");
    add(4, 3, "type", "User");
    add(5, 4, "method", "getName");
    add(6, 1, "file", "index.php");
    add(7, 99, "type", "Lost");  // its parent is missing
    // Runs after the last add(), when every parent that exists can be found.
    nodes.setParentIds();
  }

  void add(int id, int parent, const char* type, const char* name) {
    nodes.append();
    nodes.fieldByName("id").setAsInteger(id);
    nodes.fieldByName("parent_id").setAsInteger(parent);
    nodes.fieldByName("node_type").setAsString(type);
    nodes.fieldByName("name").setAsString(name);
    nodes.post();
  }

  // Moves the current record to the given node and leaves it there.
  std::string parentIdsOf(int id) {
    EXPECT_TRUE(nodes.gotoRecordById(id));
    return nodes.fieldByName("__parent_ids").asString();
  }

  // Switches the filter off, sorts by id and ends behind the last record, without restoring
  // anything. Tests must go to a record again before the next showChilds() or hideChilds().
  std::vector<int> visibleIds() {
    std::vector<int> ids;
    nodes.setFiltered(false);
    nodes.setIndexFieldNames("id");
    for (nodes.first(); !nodes.eof(); nodes.next())
      if (nodes.fieldByName("is_visible").asBoolean())
        ids.push_back(static_cast<int>(nodes.fieldByName("id").asInteger()));
    return ids;
  }

  DataSetNode nodes;
};

TEST_F(DataSetNodeTest, ParentIdsRunFromTheNearestAncestorToZero) {
  EXPECT_EQ(parentIdsOf(1), "0");
  EXPECT_EQ(parentIdsOf(5), "4,3,2,1,0");
  EXPECT_EQ(parentIdsOf(6), "1,0");
  // The missing parent is still listed by its id; the chain then closes with 0.
  EXPECT_EQ(parentIdsOf(7), "99,0");
  EXPECT_EQ(nodes.getParentIds(3), (std::vector<std::int64_t>{2, 1, 0}));
  EXPECT_EQ(nodes.getParentId(5), 4);
  // An unknown id gives 0, the same as a root node; only gotoRecordById() tells the two apart.
  EXPECT_EQ(nodes.getParentId(42), 0);
  EXPECT_FALSE(nodes.gotoRecordById(42));
}

TEST_F(DataSetNodeTest, PathAndNodeDataWalkToTheRoot) {
  ASSERT_TRUE(nodes.gotoRecordById(5));
  EXPECT_EQ(nodes.getPath(), "/src/Model/User.php/User/getName");
  const NodeData data = nodes.getNodeData();
  EXPECT_EQ(data.path, "/src/Model/User.php/User/getName");
  // The nearest ancestor of each kind is taken, so Model and not src, and the file name comes
  // without its extension.
  EXPECT_EQ(data.dirName, "Model");
  EXPECT_EQ(data.fileName, "User");
  EXPECT_EQ(data.typeName, "User");

  // The node itself does not count; a missing parent ends the walk.
  ASSERT_TRUE(nodes.gotoRecordById(4));
  EXPECT_EQ(nodes.getNodeData().typeName, "");
  ASSERT_TRUE(nodes.gotoRecordById(7));
  EXPECT_EQ(nodes.getPath(), "/Lost");
}

TEST_F(DataSetNodeTest, WalksKeepTheCallersFilterSortAndPosition) {
  nodes.setFilter("node_type = 'dir' or node_type = 'method'");
  nodes.setFiltered(true);
  // Sorts by name in descending order, which puts the three filtered nodes as src, getName, Model.
  nodes.setIndexFieldNames("name:D");
  nodes.first();
  nodes.next();  // "getName" after "src"
  ASSERT_EQ(nodes.fieldByName("name").asString(), "getName");
  // The path runs through User.php and User, which the filter hides, so the walk must look past
  // the filter and then put it back.
  EXPECT_EQ(nodes.getPath(), "/src/Model/User.php/User/getName");
  EXPECT_TRUE(nodes.filtered());
  EXPECT_EQ(nodes.indexFieldNames(), "name:D");
  EXPECT_EQ(nodes.recordCount(), 3);
  EXPECT_EQ(nodes.fieldByName("name").asString(), "getName");

  nodes.first();  // "src"
  nodes.showChilds();
  EXPECT_EQ(nodes.filter(), "node_type = 'dir' or node_type = 'method'");
  EXPECT_EQ(nodes.fieldByName("name").asString(), "src");
}

TEST_F(DataSetNodeTest, ShowingADirShowsItsChildrenAndAFileEveryDescendant) {
  ASSERT_TRUE(nodes.gotoRecordById(1));
  nodes.showChilds();
  EXPECT_TRUE(nodes.fieldByName("has_visible_childs").asBoolean());
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 6}));

  ASSERT_TRUE(nodes.gotoRecordById(3));
  nodes.showChilds();
  // Node 3 itself is absent: unfolding makes the nodes below it visible, not the node, and Model
  // above it was never unfolded.
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 4, 5, 6}));

  ASSERT_TRUE(nodes.gotoRecordById(4));  // a type shows nothing more
  nodes.showChilds();
  EXPECT_EQ(visibleIds(), (std::vector<int>{2, 4, 5, 6}));

  ASSERT_TRUE(nodes.gotoRecordById(1));
  nodes.hideChilds();
  // Folding src reaches every level below it, including what was unfolded separately under
  // User.php.
  EXPECT_EQ(visibleIds(), (std::vector<int>{}));
  for (int id : {1, 3, 4}) {
    ASSERT_TRUE(nodes.gotoRecordById(id));
    EXPECT_FALSE(nodes.fieldByName("has_visible_childs").asBoolean()) << id;
  }
}

TEST(DataSetNodeCycleTest, ACircularParentChainEnds) {
  DataSetNode nodes;
  for (auto [id, parent] : {std::pair{10, 11}, std::pair{11, 10}}) {
    nodes.append();
    nodes.fieldByName("id").setAsInteger(id);
    nodes.fieldByName("parent_id").setAsInteger(parent);
    nodes.fieldByName("name").setAsString("n" + std::to_string(id));
    nodes.post();
  }
  // From 10 the walk reaches 11, whose parent is 10 again; it stops before the repeat and closes
  // with 0.
  EXPECT_EQ(nodes.getParentIds(10), (std::vector<std::int64_t>{11, 0}));
  ASSERT_TRUE(nodes.gotoRecordById(10));
  EXPECT_EQ(nodes.getPath(), "/n11/n10");
}

}  // namespace
}  // namespace qm::store
