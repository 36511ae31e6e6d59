#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::rules {
class DataSetValidationResult;
}

namespace qm::structure {

// Rule names of the structure validation (results in the set "structure").
inline constexpr std::string_view kNodeDefinitionNotFound = "node_definition_not_found";
inline constexpr std::string_view kNodeParamNotValid = "node_param_not_valid";
inline constexpr std::string_view kNodeAttributeHasWrongValue = "node_attribute_has_wrong_value";
inline constexpr std::string_view kRequiredNodeNotFound = "required_node_not_found";
inline constexpr std::string_view kNodeUsedOutsideUnit = "node_used_outside_unit";

// One finding of the structure validation. `fileName` is a path relative to the project
// root ("/" for the root); `fileId` the snapshot's file row, 0 for directories.
struct StructureResult {
  std::string_view ruleName;
  std::int64_t nodeId = 0;
  std::int64_t nodeDefId = 0;
  std::string nodeType;
  std::int64_t fileId = 0;
  std::string fileName;
  std::string name;
  std::string msg;
  std::int64_t lineNr = 0;
  std::int64_t charNr = 0;
};

// Appends the finding to the result table with file_status "ok", not ignored.
void addStructureResult(rules::DataSetValidationResult& results, const StructureResult& result);

}  // namespace qm::structure
