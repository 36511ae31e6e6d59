/*
 * Compares a project's node tree with a structure definition and checks what comes out: result
 * rows, marks on the nodes and the values found in matched names. The tests import the same small
 * project tree, usually load a definition, run the validator and turn the tables into text. One
 * test compares all results with a stored list for both database stores. The others look at single
 * rules, the order of results, repeated runs, progress events and stopping.
 */
#include "structure/node_structure_validator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "structure_test_support.h"
#include "common/mysql_test_env.h"
#include "support/text.h"

namespace qm::structure {
namespace {

using testing::ImportedTree;

// Blank lines and lines starting with # are left out, so the stored list can hold remarks. A file
// that can't be opened gives an empty list, which shows up as a failed comparison in the test.
std::vector<std::string> expectedLines(const std::string& fileName) {
  std::ifstream in(std::string(QM_FIXTURES_DIR) + "/structure/" + fileName, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// path -> "file_def_id valid validated rulename | error | def path" for every node.
std::map<std::string, std::string> marks(store::DataSetNode& nodes) {
  std::map<std::string, std::string> out;
  // A filter left on the node table would hide rows and leave them out of the map.
  nodes.setFiltered(false);
  for (nodes.first(); !nodes.eof(); nodes.next()) {
    auto f = [&](const char* name) { return nodes.fieldByName(name).asString(); };
    // Nodes added for a missing required definition get a suffix, so that a test can tell them
    // from nodes the project really has.
    const std::string key = nodes.getPath() + (f("__rulename") == "required_node_not_found" ? " (placeholder)" : "");
    out[key] = f("file_def_id") + " " + f("is_valid") + f("is_validated") + f("is_unit") + " " + f("__rulename") +
               " | " + f("__error_msg") + " | " + f("__node_def_path");
  }
  return out;
}

// Runs the same test body once per store.
class NodeStructureGolden : public ::testing::TestWithParam<testing::Store> {};

TEST_P(NodeStructureGolden, ShopTreeGivesTheExpectedResults) {
  // Only the MySQL instance depends on a server; the SQLite one runs without it.
  if (GetParam() == testing::Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;  // the tree's store reads the same settings
  }
  ImportedTree tree("shop_tree", GetParam());
  tree.loadDefinition("shop_structure.xml");
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  // Both stores are held to one list, so text and order of the results may not depend on the
  // database.
  EXPECT_EQ(testing::resultLines(tree.results), expectedLines("shop_structure.expected"));
}

// The lambda gives the instances readable names, which must consist of characters that are valid
// in a test name.
INSTANTIATE_TEST_SUITE_P(Stores, NodeStructureGolden,
                         ::testing::Values(testing::Store::Sqlite, testing::Store::MySql),
                         [](const auto& info) { return info.param == testing::Store::Sqlite ? "Sqlite" : "MySql"; });

// "li[b" leaves its bracket open and "s[+](" its parenthesis. Neither may stop the run: the
// directories they resemble are reported as not found below definition 1, and nothing is reported
// for the contents of those directories.
TEST(NodeStructureValidator, PatternsThatDoNotParseOrCompileMatchNothing) {
  ImportedTree tree("shop_tree");
  const std::string xml =
      "  <structure>\r\n    <nodes>\r\n"
      "    <node id=\"1\" parent_id=\"0\" node_type=\"dir\" name=\"root\" />\r\n"
      "    <node id=\"2\" parent_id=\"1\" node_type=\"dir\" name=\"s[+](\" />\r\n"
      "    <node id=\"3\" parent_id=\"1\" node_type=\"dir\" name=\"li[b\" />\r\n"
      "    </nodes>\r\n  </structure>\r\n";
  // An empty string means that the XML was read without an error.
  ASSERT_EQ(structureXmlToDataSet(xml, tree.nodeDef, tree.nodeParam), "");
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  EXPECT_EQ(testing::resultLines(tree.results),
            (std::vector<std::string>{
                "structure/node_definition_not_found /lib:0:0 [dir 'lib' def 1 file 0] dir 'lib' not found",
                "structure/node_definition_not_found /src:0:0 [dir 'src' def 1 file 0] dir 'src' not found"}));
}

// The uses of a unit's file from outside are listed by the using file's name and position,
// whatever ids their dependency rows have (an update gives new rows ids after the kept ones).
TEST(NodeStructureValidator, UsesOutsideAUnitComeByFileAndPositionNotById) {
  ImportedTree tree("shop_tree");
  tree.loadDefinition("shop_structure.xml");
  db::DataBase& db = tree.codeData().dataBase();
  // EXPECT_TRUE records a missing file but does not stop the lambda, so the name is added to the
  // message to show which lookup failed.
  auto fileId = [&](const char* name) {
    auto cursor = db.openQuery("SELECT id FROM file WHERE name = ?", {name});
    EXPECT_TRUE(cursor->next()) << name;
    return cursor->integer(0);
  };
  const std::int64_t service = fileId("/src/Shop/Service.php");
  // Ids above every row of the import, the later name first.
  for (auto [id, user, object] : {std::tuple{1000000, "/src/Model/Order.php", "Order"},
                                  std::tuple{1000001, "/lib/tools.php", "tools"}})
    db.execute("INSERT INTO dpc (id, object_type, object_namespace, object_name, dpc_object_type, "
               "dpc_object_namespace, dpc_object_name, dpc_type, dpc_file_id, file_id, line_nr, char_nr) "
               "VALUES (?, 'C', 'App', ?, 'C', 'App', 'Service', 'O', ?, ?, 3, 9)",
               {id, object, service, fileId(user)});
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  // Cuts off the rule name up to the first space and keeps position and message for the
  // comparison.
  std::vector<std::string> uses;
  for (const auto& line : testing::resultLines(tree.results))
    if (line.starts_with("structure/node_used_outside_unit")) uses.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(uses, (std::vector<std::string>{
                      "/lib/tools.php:3:9 [file 'Service' def 14 file 1] Service used in tools",
                      "/src/Model/Order.php:3:9 [file 'Service' def 14 file 6] Service used in Order",
                      "/src/Shop2/Other.php:5:1 [file 'Service' def 14 file 10] Service used in Other"}));
}

TEST(NodeStructureValidator, MarksOnTheNodeTree) {
  ImportedTree tree("shop_tree");
  tree.loadDefinition("shop_structure.xml");
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  // Looking up a path that is not in the map adds an empty text, so a missing node appears as a
  // readable mismatch and not as an exception.
  std::map<std::string, std::string> m = marks(tree.nodes());
  // Read as definition 1, then the flags valid, validated and unit: matched and examined, but no
  // unit.
  EXPECT_EQ(m["/root"], "1 110  |  | /root");
  // The third flag is set here, since definition 14 makes this directory a unit.
  EXPECT_EQ(m["/root/src/Shop"], "14 111  |  | /root/src/Shop");
  // A definition without children accepts the subtree whole; only the first node is examined.
  EXPECT_EQ(m["/root/src/Shop/Inner"], "-1 110  |  | /root/src/Shop/*");
  // Definition 0 and three zeros mean that the node was not examined on its own; it still gets the
  // path of the definition that covers it.
  EXPECT_EQ(m["/root/src/Shop/Inner/Helper.php"], "0 000  |  | /root/src/Shop/*");
  // A file of the unit used from outside it.
  EXPECT_EQ(m["/root/src/Shop/Service.php"], "-1 110  | Node \"Service\" used outside unit | /root/src/Shop/*");
  // An unmatched node keeps the last candidate tried.
  EXPECT_EQ(m["/root/lib"], "2 010 node_definition_not_found | Node definition not found | -");
  // Nothing below an unmatched directory is examined, so this file has no definition path either.
  EXPECT_EQ(m["/root/lib/tools.php"], "0 000  |  | ");
  // The name fits the pattern, but Ab has 2 characters and the parameter asks for 3. The node
  // counts as examined and not valid, with the reason in its error text.
  EXPECT_EQ(m["/root/src/Controller/AbController.php"],
            "4 010  | Value length of param Entity is smaller then minimum of 3 | /root/src/Controller/[Entity]Controller.php");
  EXPECT_EQ(m["/root/src/Controller/index.php (placeholder)"],
            "9 000 required_node_not_found | file 'index.php' not found | /root/src/Controller/index.php");
  EXPECT_EQ(m["/root/src/Shop2/Other.php"], "-1 110  |  | /root/src/Shop2/*");
  // The found values of the matched names.
  std::vector<std::string> values;
  for (tree.nodeValue.first(); !tree.nodeValue.eof(); tree.nodeValue.next())
    values.push_back(tree.nodeValue.fieldByName("param_name").asString() + "=" +
                     tree.nodeValue.fieldByName("value").asString());
  // Sorted so that the order of the rows does not matter. Entity=Ab is in the list too: a value is
  // recorded even when it breaks the length rule.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"Entity=Ab", "Entity=Cart", "Entity=Shop", "Kind=Cart", "Kind=Order"}));
}

TEST(NodeStructureValidator, ASecondRunReplacesTheFirstsResultsAndPlaceholders) {
  ImportedTree tree("shop_tree");
  tree.loadDefinition("shop_structure.xml");
  // A result of the code validator in the same table stays.
  tree.results.add("file", "max_line_count", "", 0, 1, "too long", "/src/Model/Cart.php", 1);
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  const std::vector<std::string> first = testing::resultLines(tree.results);
  // Taken after the first run, so the count includes the placeholders. A second run that did not
  // remove them first would raise it.
  const int nodeCount = tree.nodes().totalRowCount();
  validator.execute();
  EXPECT_EQ(testing::resultLines(tree.results), first);
  EXPECT_EQ(tree.nodes().totalRowCount(), nodeCount);
  // The foreign result is still first and has survived both runs, so clearing is limited to the
  // validator's own rows.
  EXPECT_EQ(first.front(), "file/max_line_count /src/Model/Cart.php:1:0 [ '' def 0 file 1] too long");
}

TEST(NodeStructureValidator, WithoutADefinitionEveryNodeIsAccepted) {
  ImportedTree tree("shop_tree");
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  EXPECT_TRUE(testing::resultLines(tree.results).empty());
  std::map<std::string, std::string> m = marks(tree.nodes());
  EXPECT_EQ(m["/root"], "-1 110  |  | /*");
  EXPECT_EQ(m["/root/src"], "0 000  |  | /*");
}

TEST(NodeStructureValidator, ProgressEventsAndTheStopFlag) {
  ImportedTree tree("shop_tree");
  tree.loadDefinition("shop_structure.xml");
  NodeStructureValidator validator = tree.validator();
  std::vector<std::string> events;
  validator.onStartEvent = [&](int max) { events.push_back("start " + std::to_string(max)); };
  validator.onStartProcessEvent = [&](int max, const std::string& name) {
    events.push_back(name + " " + std::to_string(max));
  };
  int lastPosition = 0;
  // Only the last position is kept, so the test does not depend on how many steps are reported in
  // between.
  validator.onProgressEvent = [&](int position) { lastPosition = position; };
  validator.execute();
  // Node levels down to root/src/Controller/file/class/method/result_type: 7; definition levels: 6.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], "Validate project nodes 7");
  EXPECT_EQ(events[2], "Validate required nodes 7");
  EXPECT_EQ(events[3], "Validate unit nodes 7");
  // The total is announced once before the three passes, and the progress has to end exactly on
  // it.
  EXPECT_EQ(events[0], "start 19");
  EXPECT_EQ(lastPosition, 19);

  // The flag is set before the run starts. The validator gets a pointer, so the flag must stay
  // alive while it runs.
  std::atomic<bool> stop{true};
  validator.setStopFlag(&stop);
  validator.execute();
  EXPECT_TRUE(validator.isStopped());
  // The results of the full run before are gone as well: a stopped run clears the old ones and
  // here adds none.
  EXPECT_TRUE(testing::resultLines(tree.results).empty());
}

}  // namespace
}  // namespace qm::structure
