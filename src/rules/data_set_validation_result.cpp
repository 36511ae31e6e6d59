/*
 * Sets up an in-memory table of validation results and appends rows to it. The constructor
 * declares the fields, creates the table, adds the indexes and then stores field positions in
 * fields_, which add uses to write a row without looking columns up by name. Columns such as
 * dir_name and node_id are not set by add.
 */
#include "rules/data_set_validation_result.h"

namespace qm::rules {

DataSetValidationResult::DataSetValidationResult()
    : store::DataSetBase("DataSetValidationResult", store::DataSetLoadType::AllData) {
  addField("id", FieldType::Integer);
  addField("file_id", FieldType::Integer);
  addField("file_name", FieldType::String, 255);
  addField("file_exists", FieldType::Boolean);
  addField("file_status", FieldType::String, 9);
  addField("dir_name", FieldType::String, 255);
  addField("name", FieldType::String, 255);
  addField("error_msg", FieldType::String, 255);
  addField("group_name", FieldType::String, 255);
  addField("rule_name", FieldType::String, 255);
  addField("msg", FieldType::String, 255);
  addField("node_data", FieldType::Memo);
  addField("line_nr", FieldType::Integer);
  addField("char_nr", FieldType::Integer);
  addField("is_ignored", FieldType::Boolean);
  addField("node_id", FieldType::Integer);
  addField("node_def_id", FieldType::Integer);
  addField("node_type", FieldType::String, 14);
  createDataSet();
  // The constructor reads nothing from storage, so the flag is set directly.
  isLoaded = true;
  addIndex("group_name", "group_name");
  addIndex("file_name__group_name__rule_name__line_nr__char_nr",
           "file_name;group_name;rule_name;line_nr;char_nr");
  addIndex("group_name__rule_name", "group_name;rule_name");
  setIndexName("group_name__rule_name");
  // The list is positional and must follow the member order of Fields. All members are int, so a
  // swapped pair would compile and send values to the wrong column.
  fields_ = {fieldIndex("file_id"),    fieldIndex("file_name"),  fieldIndex("file_exists"),
             fieldIndex("file_status"), fieldIndex("group_name"), fieldIndex("rule_name"),
             fieldIndex("msg"),        fieldIndex("node_data"),  fieldIndex("line_nr"),
             fieldIndex("char_nr"),    fieldIndex("is_ignored")};
}

// charNr comes before lineNr and both have the same type, so callers must watch the order: the
// compiler accepts a swapped pair.
void DataSetValidationResult::add(std::string_view groupName, std::string_view ruleName,
                                  std::string_view nodeData, std::int64_t charNr,
                                  std::int64_t lineNr, std::string_view msg,
                                  std::string_view fileName, std::int64_t fileId) {
  append();
  setAsBoolean(fields_.fileExists, false);
  setAsString(fields_.fileStatus, "ok");
  setAsString(fields_.groupName, groupName);
  setAsString(fields_.ruleName, ruleName);
  setAsInteger(fields_.fileId, fileId);
  setAsString(fields_.fileName, fileName);
  setAsString(fields_.msg, msg);
  setAsInteger(fields_.lineNr, lineNr);
  setAsInteger(fields_.charNr, charNr);
  setAsString(fields_.nodeData, nodeData);
  setAsBoolean(fields_.isIgnored, false);
  post();
}

}  // namespace qm::rules
