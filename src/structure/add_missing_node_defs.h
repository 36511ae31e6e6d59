#pragma once

#include <string>
#include <vector>

namespace qm::rules {
class DataSetValidationResult;
}

namespace qm::structure {

class DataSetNodeDef;
class DataSetNodeParam;

// What became of one "node_definition_not_found" result.
struct MissingNodeDef {
  std::string nodeType;
  std::string name;
  int parentDefId = 0;
  int addedId = 0;      // the new definition, 0 when none was added
  std::string refusal;  // why none was added ("" when added)
};

// Adds a definition for every "node_definition_not_found" result: the result's node type and
// name below its node_def_id. A name the node name validator refuses is not added, nor one
// whose name and type a sibling already has (an earlier result may have added it); the
// result rows of added definitions are removed. Results in the table's order; both tables'
// view state is kept. Saving the definition is the caller's.
std::vector<MissingNodeDef> addMissingNodeDefs(rules::DataSetValidationResult& results, DataSetNodeDef& nodeDef,
                                               DataSetNodeParam& nodeParam);

}  // namespace qm::structure
