#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"
#include "rules/data_set_validation_rule.h"
#include "store/code_db_data.h"

namespace qm::rules {

class PHPCodeValidator;

// A rule that a check asks for is missing from the catalogue.
class CodeValidatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A snapshot table a check reads and the columns it needs beyond those every check reads
// (id, name, is_vendor, file_id, line_nr, char_nr, where the table has them).
struct TableUse {
  std::string dataSetName;
  std::vector<std::string> columns;
};

// One entry of the fixed check order: the set and rules it reports, the snapshot tables it
// reads and the function that runs it.
struct CodeCheck {
  std::string groupName;
  std::vector<std::string> ruleNames;
  std::vector<TableUse> tables;
  void (*run)(PHPCodeValidator& validator);
};

// Checks a loaded snapshot against the project's rule configuration and writes one result
// row per violation. Every check walks one snapshot table (narrowed by a filter on columns
// the import computed), tests each row and reports through addResult. The rule families
// live in their own units (file_statement_rules, naming_rules, size_limit_rules); the order
// in which they run is the one list of checkList().
//
// A validator serves one run: create it, set the events and the stop flag, call execute.
class PHPCodeValidator {
 public:
  PHPCodeValidator(store::CodeDbData& codeData, DataSetValidationRule& dataSetValidationRule,
                   DataSetValidationResult& dataSetValidationResult);

  // Raised once at the start with the fixed number 70.
  std::function<void(int ruleCount)> onStart;
  // Raised once per table walk of a check (with a record count of 0 when the rule is off).
  std::function<void(const std::string& groupName, const std::string& ruleName, int ruleNumber,
                     int recordCount)>
      onStartValidation;
  // The 1-based row number within the table being walked, paced at about 200 per walk.
  std::function<void(int rowNr)> onProgressValidation;

  // Polled once per row; when it reads true the run ends after the current row.
  void setStopFlag(const std::atomic<bool>* stopFlag) { stopFlag_ = stopFlag; }
  bool isStopped() const { return stopped_; }

  // Runs every check in the fixed order and returns when the last one ends (or the stop
  // flag was seen).
  void execute();

  // The checks in the order they run.
  static const std::vector<CodeCheck>& checkList();
  // The datasets walked by the checks that have at least one rule switched on, plus the
  // file table (every result names its file); in schema order. Loading just these before
  // execute is enough.
  std::vector<std::string> requiredDataSets();
  // For each of those datasets the columns the checks read, in schema order; the file
  // table always with all of them. Loading just these columns
  // (store::CodeDbData::loadColumns) before execute gives the same results.
  std::vector<TableUse> requiredColumns();

  // ---- what the checks build on ----

  // The configured value of a rule; with an empty group the first row of that rule name.
  // 0 when the configuration has no such row.
  std::int32_t getValue(std::string_view groupName, std::string_view ruleName) const;
  bool getValueAsBoolean(std::string_view groupName, std::string_view ruleName) const {
    return getValue(groupName, ruleName) != 0;
  }
  std::int32_t getValueAsInteger(std::string_view groupName, std::string_view ruleName) const {
    return getValue(groupName, ruleName);
  }
  // True when no configuration row of the rule (in the group, when one is given) has a value
  // of 1 or more. Throws CodeValidatorError for a rule the catalogue does not know.
  bool ruleNotUsed(std::string_view groupName, std::string_view ruleName) const;

  // The snapshot table holding the objects of a rule set ("file", "class", ... and
  // "object_create", "namespace_usage"), read whole and with its filter off; nullptr for
  // any other group.
  store::DataSetBase* getDataSet(std::string_view groupName);
  // The dataset name of a rule set's table, "" for a group without one.
  static std::string_view dataSetNameOf(std::string_view groupName);
  // A snapshot table by dataset name, read whole and with its filter off.
  store::DataSetBase& dataSet(std::string_view dataSetName);
  // Filters a table (read whole first) and moves to its first row; an empty text (or one of
  // just "and") switches the filter off.
  void filter(store::DataSetBase& dataSet, std::string_view filterText);
  // Whether the row is outside vendor code.
  static bool hasToValidate(const store::DataSetBase& dataSet, RowId row);

  // Records one finding at the row's file and position (for the file table the file itself,
  // line 1, column 0; for "block_close_tag" the close tag's position).
  void addResult(std::string_view groupName, std::string_view ruleName,
                 const store::DataSetBase& dataSet, RowId row, std::string_view msg);

  void raiseOnStartValidationEvent(std::string_view groupName, std::string_view ruleName,
                                   store::DataSetBase* dataSet);
  // Called once per walked row with its 1-based number.
  void raiseOnProgressValidationEvent(int rowNr);

  // Walks the rows of the table's current view: raises the progress event per row, polls
  // the stop flag, skips vendor rows unless told otherwise, and calls visit(row). A visit
  // that returns a bool ends the walk by returning false.
  template <typename Visit>
  void walk(store::DataSetBase& dataSet, Visit&& visit, bool skipVendor = true) {
    const int count = dataSet.recordCount();
    const int vendor = dataSet.fieldIndex("is_vendor");
    for (int i = 0; i < count; ++i) {
      if (pollStop()) return;
      raiseOnProgressValidationEvent(i + 1);
      const RowId row = dataSet.rowAt(i);
      if (skipVendor && dataSet.booleanAt(row, vendor)) continue;
      if constexpr (std::is_same_v<decltype(visit(row)), bool>) {
        if (!visit(row)) return;
      } else {
        visit(row);
      }
    }
  }

  // The common shape of a switch check: when the rule is used, filter the table of the
  // dataset, raise the start event, and record message(row) for every non-vendor row.
  template <typename Message>
  void checkRows(std::string_view groupName, std::string_view ruleName,
                 std::string_view dataSetName, std::string_view filterText, Message&& message) {
    if (ruleNotUsed(groupName, ruleName)) {
      raiseOnStartValidationEvent(groupName, ruleName, nullptr);
      return;
    }
    store::DataSetBase& table = dataSet(dataSetName);
    filter(table, filterText);
    raiseOnStartValidationEvent(groupName, ruleName, &table);
    walk(table, [&](RowId row) { addResult(groupName, ruleName, table, row, message(table, row)); });
  }

  store::CodeDbData& codeData() { return codeData_; }
  const CodeRuleSpec& codeRuleSpec() const { return codeRuleSpec_; }
  int ruleNumber() const { return ruleNumber_; }

 private:
  bool pollStop() {
    if (!stopped_ && stopFlag_ && stopFlag_->load(std::memory_order_relaxed)) stopped_ = true;
    return stopped_;
  }

  store::CodeDbData& codeData_;
  DataSetValidationRule& dataSetValidationRule_;
  DataSetValidationResult& dataSetValidationResult_;
  CodeRuleSpec codeRuleSpec_;

  const std::atomic<bool>* stopFlag_ = nullptr;
  bool stopped_ = false;
  int ruleNumber_ = 0;
  int minValue_ = 0;
  int stepValue_ = 1;
};

// Text helpers shared by the rule families.
namespace rule_text {
// A text in single quotes for a filter, inner quotes doubled.
std::string quoted(std::string_view value);
std::string toString(std::int64_t value);
// value / divisor rounded to the nearest integer, halves to even (non-negative values).
std::int64_t roundedQuotient(std::int64_t value, std::int64_t divisor);
}  // namespace rule_text

}  // namespace qm::rules
