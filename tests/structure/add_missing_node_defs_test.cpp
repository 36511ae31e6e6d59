/*
 * Exercises addMissingNodeDefs, which turns "definition not found" results into new node
 * definitions and hands back one outcome per such result. One test takes its results from a real
 * validator run over an imported tree and runs the validator again afterwards. The other builds
 * the results by hand to reach the refusals.
 */
#include "structure/add_missing_node_defs.h"

#include <gtest/gtest.h>

#include "structure/structure_result.h"
#include "structure_test_support.h"

namespace qm::structure {
namespace {

// An addedId of 0 marks a refusal, and only then is the refusal text printed in place of the new
// id.
std::vector<std::string> describe(const std::vector<MissingNodeDef>& outcome) {
  std::vector<std::string> out;
  for (const MissingNodeDef& m : outcome)
    out.push_back(m.nodeType + " '" + m.name + "' below " + std::to_string(m.parentDefId) + ": " +
                  (m.addedId != 0 ? "added as " + std::to_string(m.addedId) : m.refusal));
  return out;
}

TEST(AddMissingNodeDefs, TheAddedDefinitionsMakeTheNextRunPass) {
  testing::ImportedTree tree("shop_tree");
  tree.loadDefinition("shop_structure.xml");
  NodeStructureValidator validator = tree.validator();
  validator.execute();
  EXPECT_EQ(describe(addMissingNodeDefs(tree.results, tree.nodeDef, tree.nodeParam)),
            (std::vector<std::string>{"dir 'lib' below 1: added as 16", "file 'User.php' below 10: added as 17",
                                      "class 'Cart_Controller' below 4: added as 18"}));
  // The call itself drops the results it solved, so they are gone before the validator runs again.
  for (const std::string& line : testing::resultLines(tree.results))
    EXPECT_EQ(line.find("node_definition_not_found"), std::string::npos) << line;
  validator.execute();
  for (const std::string& line : testing::resultLines(tree.results))
    EXPECT_EQ(line.find("node_definition_not_found"), std::string::npos) << line;
}

TEST(AddMissingNodeDefs, RefusedNamesAndSiblingsThatExistAreSkipped) {
  DataSetNodeDef defs;
  DataSetNodeParam params;
  defs.createRoot();
  // Ids are root 1, file 2 and class 3, so the next definition added gets 4.
  const int file = defs.addNodeDef("file", 1, "A.php");
  defs.addNodeDef("class", file, "A");
  rules::DataSetValidationResult results;
  // A result carries the id of the parent definition in nodeDefId, which is where the new
  // definition goes.
  auto notFound = [&](const char* type, const char* name, int parent) {
    StructureResult r;
    r.ruleName = kNodeDefinitionNotFound;
    r.nodeType = type;
    r.name = name;
    r.nodeDefId = parent;
    addStructureResult(results, r);
  };
  notFound("method", "my-method", 3);
  notFound("class", "A", file);
  notFound("class", "B", file);
  // Results are handled one by one against the growing table: the first B becomes 4, and this
  // second one then meets it as a sibling.
  notFound("class", "B", file);
  notFound("dir", "x", 0);
  notFound("dir", "y", 77);
  // A result of another rule yields no outcome and stays: 7 rows less the one solved leaves 6.
  results.add("file", "max_line_count", "", 0, 1, "kept", "/A.php", 1);
  EXPECT_EQ(describe(addMissingNodeDefs(results, defs, params)),
            (std::vector<std::string>{"method 'my-method' below 3: Name contains not allowed char \"-\".",
                                      "class 'A' below 2: Node with same name and type already exists",
                                      "class 'B' below 2: added as 4",
                                      "class 'B' below 2: Node with same name and type already exists",
                                      "dir 'x' below 0: Parent definition 0 not found",
                                      "dir 'y' below 77: Parent definition 77 not found"}));
  // Only the result of the added definition is gone.
  EXPECT_EQ(results.totalRowCount(), 6);
}

}  // namespace
}  // namespace qm::structure
