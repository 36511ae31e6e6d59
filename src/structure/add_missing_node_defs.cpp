/*
 * Turns validation findings about missing node definitions into new rows of the definition table.
 * The matching result rows are bookmarked first, then handled one at a time through three checks:
 * the parent exists, no sibling has the same type and name, and the validator agrees. A row that
 * passes goes to addNodeDef, which rebuilds the tree, so later checks see the definitions added
 * before them. Handled result rows are deleted in a last pass, and then the saved view states of
 * both tables are put back.
 */
#include "structure/add_missing_node_defs.h"

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"
#include "structure/data_set_node_def.h"
#include "structure/node_name_validator.h"
#include "structure/structure_result.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

namespace {

// Both names are trimmed before the exact comparison, so " Foo" clashes with "Foo", in line with
// the trimmed name that is stored. The walk lifts the filter and moves the cursor, hence the saved
// state.
bool siblingHas(DataSetNodeDef& nodeDef, int parentId, const std::string& nodeType, const std::string& name) {
  const KxDataSetState state = KxDataSetHelper::getState(nodeDef);
  nodeDef.setFiltered(false);
  bool found = false;
  for (nodeDef.first(); !nodeDef.eof() && !found; nodeDef.next())
    found = nodeDef.fieldByName("parent_id").asInteger() == parentId &&
            nodeDef.fieldByName("node_type").asString() == nodeType &&
            text::trim(nodeDef.fieldByName("name").asString()) == text::trim(name);
  KxDataSetHelper::setState(nodeDef, state);
  return found;
}

bool defExists(DataSetNodeDef& nodeDef, int id) {
  const KxDataSetState state = KxDataSetHelper::getState(nodeDef);
  const bool found = nodeDef.gotoId(id);
  KxDataSetHelper::setState(nodeDef, state);
  return found;
}

}  // namespace

std::vector<MissingNodeDef> addMissingNodeDefs(rules::DataSetValidationResult& results, DataSetNodeDef& nodeDef,
                                               DataSetNodeParam& nodeParam) {
  const KxDataSetState resultState = KxDataSetHelper::getState(results);
  const KxDataSetState defState = KxDataSetHelper::getState(nodeDef);
  results.setFiltered(false);
  std::vector<Bookmark> rows;
  for (results.first(); !results.eof(); results.next())
    if (results.fieldByName("group_name").asString() == rules::CodeRuleSpec::kStructureSet &&
        results.fieldByName("rule_name").asString() == kNodeDefinitionNotFound)
      rows.push_back(results.getBookmark());

  std::vector<MissingNodeDef> outcome;
  std::vector<Bookmark> added;
  NodeNameValidator validator(nodeDef, nodeParam);
  for (const Bookmark& row : rows) {
    if (!results.gotoBookmark(row)) continue;
    MissingNodeDef m;
    m.nodeType = results.fieldByName("node_type").asString();
    m.name = results.fieldByName("name").asString();
    m.parentDefId = static_cast<int>(results.fieldByName("node_def_id").asInteger());
    // An id of 0 or less is refused without a lookup.
    if (m.parentDefId <= 0 || !defExists(nodeDef, m.parentDefId)) {
      m.refusal = "Parent definition " + std::to_string(m.parentDefId) + " not found";
    } else if (siblingHas(nodeDef, m.parentDefId, m.nodeType, m.name)) {
      m.refusal = "Node with same name and type already exists";
    } else {
      const NodeNameValidatorResult check = validator.execute(m.name, false, {m.nodeType, m.parentDefId, 0});
      if (check.succces) {
        // Of two results with the same parent, type and name, the second finds this new row
        // through siblingHas and is refused.
        m.addedId = nodeDef.addNodeDef(m.nodeType, m.parentDefId, text::trim(m.name));
        added.push_back(row);
      } else {
        m.refusal = check.msg;
      }
    }
    outcome.push_back(std::move(m));
  }
  // Rows with a refusal stay in the results, so the finding remains visible.
  for (const Bookmark& row : added)
    if (results.gotoBookmark(row)) results.deleteRecord();
  KxDataSetHelper::setState(results, resultState);
  KxDataSetHelper::setState(nodeDef, defState);
  return outcome;
}

}  // namespace qm::structure
