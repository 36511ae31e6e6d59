/*
 * Writes findings of the structure validation into the shared result table, one row per finding.
 * The writer looks up the column positions when it is built, and each add then fills a new row by
 * position. Callers with one finding use the free function, which builds a writer just for that
 * call.
 */
#include "structure/structure_result.h"

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"

namespace qm::structure {

// Keeps a reference to the table, so the table must outlive the writer and keep its columns in
// place while the writer is in use.
StructureResultWriter::StructureResultWriter(rules::DataSetValidationResult& results)
    : results_(results),
      group_(results.fieldIndex("group_name")),
      rule_(results.fieldIndex("rule_name")),
      nodeId_(results.fieldIndex("node_id")),
      nodeDefId_(results.fieldIndex("node_def_id")),
      nodeType_(results.fieldIndex("node_type")),
      fileId_(results.fieldIndex("file_id")),
      fileName_(results.fieldIndex("file_name")),
      fileExists_(results.fieldIndex("file_exists")),
      fileStatus_(results.fieldIndex("file_status")),
      name_(results.fieldIndex("name")),
      msg_(results.fieldIndex("msg")),
      nodeData_(results.fieldIndex("node_data")),
      lineNr_(results.fieldIndex("line_nr")),
      charNr_(results.fieldIndex("char_nr")),
      isIgnored_(results.fieldIndex("is_ignored")) {}

// The rule name is a view, so its characters must stay alive until this call returns.
void StructureResultWriter::add(const StructureResult& r) {
  results_.append();
  results_.setAsString(group_, rules::CodeRuleSpec::kStructureSet);
  results_.setAsString(rule_, r.ruleName);
  results_.setAsInteger(nodeId_, r.nodeId);
  results_.setAsInteger(nodeDefId_, r.nodeDefId);
  results_.setAsString(nodeType_, r.nodeType);
  results_.setAsInteger(fileId_, r.fileId);
  results_.setAsString(fileName_, r.fileName);
  // Fixed for every finding, even one with a file id; nothing is looked up on disk.
  results_.setAsBoolean(fileExists_, false);
  results_.setAsString(fileStatus_, "ok");
  results_.setAsString(name_, r.name);
  results_.setAsString(msg_, r.msg);
  results_.setAsString(nodeData_, "");
  results_.setAsInteger(lineNr_, r.lineNr);
  results_.setAsInteger(charNr_, r.charNr);
  results_.setAsBoolean(isIgnored_, false);
  results_.post();
}

void addStructureResult(rules::DataSetValidationResult& results, const StructureResult& result) {
  StructureResultWriter(results).add(result);
}

}  // namespace qm::structure
