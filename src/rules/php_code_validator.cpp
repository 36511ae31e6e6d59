#include "rules/php_code_validator.h"

#include <algorithm>
#include <set>

#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::rules {

namespace rule_text {

std::string quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

std::string toString(std::int64_t value) { return std::to_string(value); }

std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  const std::int64_t twice = 2 * (value % divisor);
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) ++quotient;
  return quotient;
}

}  // namespace rule_text

namespace {

struct GroupTable {
  std::string_view groupName;
  std::string_view dataSetName;
};

constexpr GroupTable kGroupTables[] = {
    {"file", "DataSetFile"},
    {"class", "DataSetClass"},
    {"interface", "DataSetInterface"},
    {"trait", "DataSetTrait"},
    {"method", "DataSetMethod"},
    {"function_argument", "DataSetArgument"},
    {"property", "DataSetProperty"},
    {"var", "DataSetVarUsage"},
    {"object_create", "DataSetObjectCreate"},
    {"enum", "DataSetEnum"},
    {"constant", "DataSetConst"},
    {"namespace", "DataSetNameSpace"},
    {"namespace_usage", "DataSetNameSpaceUsage"},
};

// The run announces this many checks, although it raises more start events.
constexpr int kAnnouncedRuleCount = 70;

}  // namespace

PHPCodeValidator::PHPCodeValidator(store::CodeDbData& codeData,
                                   DataSetValidationRule& dataSetValidationRule,
                                   DataSetValidationResult& dataSetValidationResult)
    : codeData_(codeData),
      dataSetValidationRule_(dataSetValidationRule),
      dataSetValidationResult_(dataSetValidationResult) {}

void PHPCodeValidator::execute() {
  ruleNumber_ = 0;
  stopped_ = false;
  if (onStart) onStart(kAnnouncedRuleCount);
  for (const CodeCheck& check : checkList()) {
    if (pollStop()) return;
    check.run(*this);
  }
}

std::vector<std::string> PHPCodeValidator::requiredDataSets() {
  std::set<std::string, std::less<>> wanted{"DataSetFile"};
  for (const CodeCheck& check : checkList()) {
    bool used = std::any_of(check.ruleNames.begin(), check.ruleNames.end(),
                            [&](const std::string& rule) { return !ruleNotUsed(check.groupName, rule); });
    if (used) wanted.insert(check.dataSetNames.begin(), check.dataSetNames.end());
  }
  std::vector<std::string> names;
  for (const std::string& name : codeData_.dataSetNames())
    if (wanted.count(name)) names.push_back(name);
  return names;
}

std::int32_t PHPCodeValidator::getValue(std::string_view groupName,
                                        std::string_view ruleName) const {
  const DataSetValidationRule& rules = dataSetValidationRule_;
  const int groupField = rules.fieldIndex("group_name");
  const int nameField = rules.fieldIndex("name");
  const int valueField = rules.fieldIndex("value");
  for (RowId row = 0; row < rules.rowLimit(); ++row) {
    if (!rules.rowExists(row) || rules.textAt(row, nameField) != ruleName) continue;
    if (!groupName.empty() && rules.textAt(row, groupField) != groupName) continue;
    return static_cast<std::int32_t>(rules.integerAt(row, valueField));
  }
  return 0;
}

bool PHPCodeValidator::ruleNotUsed(std::string_view groupName, std::string_view ruleName) const {
  if (!codeRuleSpec_.getRule(groupName, ruleName))
    throw CodeValidatorError("GroupName " + std::string(groupName) + " and Rulename " +
                             std::string(ruleName) + " not found");
  const DataSetValidationRule& rules = dataSetValidationRule_;
  const int groupField = rules.fieldIndex("group_name");
  const int nameField = rules.fieldIndex("name");
  const int valueField = rules.fieldIndex("value");
  for (RowId row = 0; row < rules.rowLimit(); ++row) {
    if (!rules.rowExists(row) || rules.textAt(row, nameField) != ruleName) continue;
    if (!groupName.empty() && rules.textAt(row, groupField) != groupName) continue;
    if (rules.integerAt(row, valueField) >= 1) return false;
  }
  return true;
}

store::DataSetBase* PHPCodeValidator::getDataSet(std::string_view groupName) {
  for (const GroupTable& entry : kGroupTables)
    if (entry.groupName == groupName) return &dataSet(entry.dataSetName);
  return nullptr;
}

store::DataSetBase& PHPCodeValidator::dataSet(std::string_view dataSetName) {
  store::DataSetBase& table = codeData_.getDataSet(dataSetName, true);
  table.setFiltered(false);
  return table;
}

void PHPCodeValidator::filter(store::DataSetBase& table, std::string_view filterText) {
  // Loaded whole first, so the filter runs in memory and nothing is sent to the store.
  if (!table.isLoaded) codeData_.loadWholeTable(table);
  codeData_.filter(table, filterText);
}

bool PHPCodeValidator::hasToValidate(const store::DataSetBase& table, RowId row) {
  return !table.booleanAt(row, table.fieldIndex("is_vendor"));
}

void PHPCodeValidator::addResult(std::string_view groupName, std::string_view ruleName,
                                 const store::DataSetBase& table, RowId row,
                                 std::string_view msg) {
  if (table.name() != "DataSetFile") {
    const std::int64_t fileId = table.integerAt(row, table.fieldIndex("file_id"));
    dataSetValidationResult_.add(groupName, ruleName, {},
                                 table.integerAt(row, table.fieldIndex("char_nr")),
                                 table.integerAt(row, table.fieldIndex("line_nr")), msg,
                                 codeData_.getFileName(fileId), fileId);
    return;
  }
  std::int64_t lineNr = 1;
  std::int64_t charNr = 0;
  if (ruleName == "block_close_tag") {
    lineNr = table.integerAt(row, table.fieldIndex("close_tag_line_nr"));
    charNr = table.integerAt(row, table.fieldIndex("close_tag_char_nr"));
  }
  dataSetValidationResult_.add(groupName, ruleName, {}, charNr, lineNr, msg,
                               table.textAt(row, table.fieldIndex("name")),
                               table.integerAt(row, table.fieldIndex("id")));
}

void PHPCodeValidator::raiseOnStartValidationEvent(std::string_view groupName,
                                                   std::string_view ruleName,
                                                   store::DataSetBase* table) {
  minValue_ = 0;
  int recordCount = 0;
  if (table) {
    recordCount = table->recordCount();
    stepValue_ = static_cast<int>(rule_text::roundedQuotient(recordCount, 200));
    if (stepValue_ == 0) stepValue_ = 1;
  }
  ++ruleNumber_;
  if (onStartValidation)
    onStartValidation(std::string(groupName), std::string(ruleName), ruleNumber_, recordCount);
}

void PHPCodeValidator::raiseOnProgressValidationEvent(int rowNr) {
  if (minValue_ >= rowNr) return;
  minValue_ += stepValue_;
  if (onProgressValidation) onProgressValidation(rowNr);
}

const std::vector<CodeCheck>& PHPCodeValidator::checkList() {
  static const std::vector<CodeCheck> checks = {};
  return checks;
}

}  // namespace qm::rules
