#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/mem_table.h"

namespace qm::rules {

// The rows of a table grouped by the value of one column (an integer, or a text compared
// exactly), each group in the table's current view order. Looking a group up gives the
// rows, in the same order, that a filter "column=value" would show, without filtering the
// table once per key.
class TableRowIndex {
 public:
  TableRowIndex(const MemTable& table, std::string_view keyFieldName);

  const std::vector<RowId>& rows(std::int64_t key) const;
  const std::vector<RowId>& rows(std::string_view key) const;

 private:
  std::unordered_map<std::int64_t, std::vector<RowId>> byInteger_;
  std::unordered_map<std::string, std::vector<RowId>> byText_;
  std::vector<RowId> none_;
};

}  // namespace qm::rules
