#pragma once

#include <cstdint>
#include <string_view>

#include "support/mem_table.h"

namespace qm::rules {

// The project's rule configuration: one row per catalogue rule (outside "structure"),
// keyed by (group_name, name). In memory only; stored as coderules.xml.
// Fields: id (auto-increment), group_name S255, name S255, value I. Indexes "name" and
// "group_name__name".
class DataSetValidationRule : public MemTable {
 public:
  DataSetValidationRule();

  // The stored value of that rule, or `def` when the table has no row for it. The table's
  // view state is kept.
  std::int32_t getRuleValue(std::string_view groupName, std::string_view ruleName,
                            std::int32_t def);
  // Appends (or updates) the row of that rule.
  void setRuleValue(std::string_view groupName, std::string_view ruleName, std::int32_t value);
};

// The ignore list: validation results with this file name, set and rule are marked ignored.
// Fields: file_name S255, group_name S255, rule_name S255, remarks M (never stored).
// Stored as ignore.xml.
class DataSetIgnore : public MemTable {
 public:
  DataSetIgnore();

  void add(std::string_view fileName, std::string_view groupName, std::string_view ruleName);
};

}  // namespace qm::rules
