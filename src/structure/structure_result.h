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

// Appends findings to the result table (file_status "ok", not ignored), each in one post so
// that many findings in a row are placed in the table's order once.
class StructureResultWriter {
 public:
  explicit StructureResultWriter(rules::DataSetValidationResult& results);
  void add(const StructureResult& result);

 private:
  rules::DataSetValidationResult& results_;
  int group_, rule_, nodeId_, nodeDefId_, nodeType_, fileId_, fileName_, fileExists_, fileStatus_, name_, msg_,
      nodeData_, lineNr_, charNr_, isIgnored_;
};

// One finding through a writer of its own.
void addStructureResult(rules::DataSetValidationResult& results, const StructureResult& result);

}  // namespace qm::structure
