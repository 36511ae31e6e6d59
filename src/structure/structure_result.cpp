#include "structure/structure_result.h"

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"

namespace qm::structure {

void addStructureResult(rules::DataSetValidationResult& results, const StructureResult& result) {
  results.add(rules::CodeRuleSpec::kStructureSet, result.ruleName, {}, result.charNr, result.lineNr,
              result.msg, result.fileName, result.fileId);
  results.edit();
  results.fieldByName("node_id").setAsInteger(result.nodeId);
  results.fieldByName("node_def_id").setAsInteger(result.nodeDefId);
  results.fieldByName("node_type").setAsString(result.nodeType);
  results.fieldByName("name").setAsString(result.name);
  results.post();
}

}  // namespace qm::structure
