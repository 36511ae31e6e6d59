/*
 * Defines two in-memory tables, one for rule values and one for the ignore list. getRuleValue and
 * setRuleValue find a row by the same pair of group_name and name, so the setter changes an
 * existing row instead of adding a second one for that rule. DataSetIgnore::add makes no such
 * lookup, so repeating a call repeats the row.
 */
#include "rules/data_set_validation_rule.h"

#include <string>
#include <vector>

#include "support/dataset_state.h"

namespace qm::rules {

DataSetValidationRule::DataSetValidationRule() : MemTable("DataSetValidationRule") {
  addField("id", FieldType::AutoInc);
  addField("group_name", FieldType::String, 255);
  addField("name", FieldType::String, 255);
  addField("value", FieldType::Integer);
  createDataSet();
  addIndex("name", "name");
  addIndex("group_name__name", "group_name;name");
}

std::int32_t DataSetValidationRule::getRuleValue(std::string_view groupName,
                                                 std::string_view ruleName, std::int32_t def) {
  // Taken before filtering is switched off, otherwise the caller's setting would be lost.
  KxDataSetState state = KxDataSetHelper::getState(*this);
  setFiltered(false);
  std::int32_t result = def;
  if (locate("group_name;name", {Value(groupName), Value(ruleName)}))
    result = static_cast<std::int32_t>(fieldByName("value").asInteger());
  KxDataSetHelper::setState(*this, state);
  return result;
}

void DataSetValidationRule::setRuleValue(std::string_view groupName, std::string_view ruleName,
                                         std::int32_t value) {
  // A row hidden by a filter could be missed by locate and then appended a second time.
  setFiltered(false);
  if (locate("group_name;name", {Value(groupName), Value(ruleName)})) {
    edit();
  } else {
    // Just a new row needs its key fields written; an existing one was found by them.
    append();
    fieldByName("group_name").setAsString(groupName);
    fieldByName("name").setAsString(ruleName);
  }
  fieldByName("value").setAsInteger(value);
  post();
}

DataSetIgnore::DataSetIgnore() : MemTable("DataSetIgnore") {
  addField("file_name", FieldType::String, 255);
  addField("group_name", FieldType::String, 255);
  addField("rule_name", FieldType::String, 255);
  addField("remarks", FieldType::Memo);
  createDataSet();
}

void DataSetIgnore::add(std::string_view fileName, std::string_view groupName,
                        std::string_view ruleName) {
  append();
  fieldByName("file_name").setAsString(fileName);
  fieldByName("group_name").setAsString(groupName);
  fieldByName("rule_name").setAsString(ruleName);
  post();
}

}  // namespace qm::rules
