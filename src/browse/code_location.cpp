/*
 * Turns the current row of a snapshot table into a place in the code, branching on the table's
 * name. Fields are read through two helpers that give an empty string or 0 when the table lacks
 * the column, and rows that hold only a file id get the file's name and MD5 from the snapshot
 * data.
 */
#include "browse/code_location.h"

#include "rules/code_rule_spec.h"
#include "store/code_db_data.h"

namespace qm::browse {

namespace {

std::string text(MemTable& table, const char* field) {
  const Field f = table.findField(field);
  return f ? f.asString() : std::string();
}

int number(MemTable& table, const char* field) {
  const Field f = table.findField(field);
  return f ? static_cast<int>(f.asInteger()) : 0;
}

}  // namespace

CodeLocation locateCurrentRow(store::CodeDbData& codeData, MemTable& table,
                              const std::string& dataSetName) {
  CodeLocation at;
  if (!table.active() || table.isEmpty()) return at;
  // Read ahead of the branches because node, validation and other rows all keep it; file rows
  // replace it with 1.
  at.charNr = number(table, "char_nr");
  if (dataSetName == "DataSetFile" || dataSetName == "DataSetFileError") {
    at.fileName = text(table, "name");
    at.md5 = text(table, "md5");
    at.lineNr = 1;
    at.charNr = 1;
    if (dataSetName == "DataSetFileError") at.message = text(table, "error_msg");
    return at;
  }
  if (dataSetName == "DataSetNode") {
    const std::int64_t fileId = number(table, "code_file_id");
    at.fileName = codeData.getFileName(fileId);
    at.md5 = codeData.getFileMd5(fileId);
    at.lineNr = number(table, "line_nr");
    return at;
  }
  at.lineNr = number(table, "line_nr");
  if (dataSetName == "DataSetValidationResult") {
    at.fileName = text(table, "file_name");
    at.md5 = codeData.getFileMd5(number(table, "file_id"));
    // Built on the first validation row and reused by later calls.
    static const rules::CodeRuleSpec catalogue;
    const std::string ruleName = text(table, "rule_name");
    const rules::CodeRule* rule = catalogue.getRule(text(table, "group_name"), ruleName);
    // A rule missing from the catalogue shows its stored name; text "A" with msg "B" becomes "A -
    // B".
    at.message = rule ? rule->text : ruleName;
    const std::string msg = text(table, "msg");
    if (!msg.empty()) at.message += " - " + msg;
    return at;
  }
  const std::int64_t fileId = number(table, "file_id");
  at.fileName = codeData.getFileName(fileId);
  at.md5 = codeData.getFileMd5(fileId);
  return at;
}

}  // namespace qm::browse
