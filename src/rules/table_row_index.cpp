/*
 * Groups the rows of a table's current view by one column in a single pass and answers lookups
 * from the stored groups, so later changes to the table or its filter are not seen.
 */
#include "rules/table_row_index.h"

namespace qm::rules {

TableRowIndex::TableRowIndex(const MemTable& table, std::string_view keyFieldName) {
  const int keyField = table.fieldIndex(keyFieldName);
  const FieldType type = table.fieldDefs()[static_cast<size_t>(keyField)].type;
  const bool isText = type == FieldType::String || type == FieldType::Memo;
  const int count = table.recordCount();
  for (int i = 0; i < count; ++i) {
    const RowId row = table.rowAt(i);
    // Only the map for the column's type is filled, so the lookup must use the matching key type.
    if (isText) byText_[std::string(table.textAt(row, keyField))].push_back(row);
    else byInteger_[table.integerAt(row, keyField)].push_back(row);
  }
}

const std::vector<RowId>& TableRowIndex::rows(std::int64_t key) const {
  auto it = byInteger_.find(key);
  return it == byInteger_.end() ? none_ : it->second;
}

const std::vector<RowId>& TableRowIndex::rows(std::string_view key) const {
  auto it = byText_.find(std::string(key));
  return it == byText_.end() ? none_ : it->second;
}

}  // namespace qm::rules
