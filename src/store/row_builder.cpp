/*
 * Prepares a row builder for its table: it copies the table's SQL columns, then looks up the
 * record's field position of each, so that later writes go by index. A table or column name the
 * schema lacks ends in std::logic_error.
 */
#include "store/row_builder.h"

#include <stdexcept>
#include <string>

namespace qm::store {

namespace {

const TableDef& tableOf(const db::ActiveRecord& record) {
  const TableDef* table = findTable(record.tableName());
  if (!table) throw std::logic_error("No snapshot table " + record.tableName());
  return *table;
}

}  // namespace

RowBuilder::RowBuilder(db::ActiveRecord& record) : RowBuilder(record, tableOf(record)) {}

RowBuilder::RowBuilder(db::ActiveRecord& record, const TableDef& table)
    : record_(&record), table_(&table), columns_(table.sqlColumns()) {
  positions_.reserve(columns_.size());
  for (const ColumnDef& c : columns_) positions_.push_back(record.fieldPosition(c.name));
  // One entry per column, since slotOf indexes after_ by the column set last.
  after_.resize(columns_.size());
}

size_t RowBuilder::column(std::string_view name) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].name == name) return c;
  throw std::logic_error("Table " + table_->tableName + " has no column " + std::string(name));
}

}  // namespace qm::store
