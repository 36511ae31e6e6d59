#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/data_base.h"
#include "store/row_builder.h"
#include "store/snapshot_schema.h"

namespace qm::store {

// Which column of a snapshot table fills which member of a row struct, said once per row
// type. Readers take their SELECT list and the order of their reads from it, writers their
// values; every column it names is looked up in the schema when the map is made, so a name
// the schema lacks fails at once instead of reading the wrong value.
//
// A Boolean member reads "1" as true (char(1) columns hold "1" and "0"); an integer member
// reads a NULL as 0 and a text member a NULL as "".
template <class Row>
class FieldMap {
 public:
  // One column and its member, of type int, std::int64_t, bool or std::string.
  struct Binding {
    template <class Value>
    Binding(std::string_view columnName, Value Row::*member)
        : name(columnName), read(reader(member)), write(writer(member)) {}

    std::string_view name;
    std::function<void(const db::RowCursor&, int, Row&)> read;
    std::function<void(const Row&, size_t, RowBuilder&)> write;
  };
  struct Field {
    const ColumnDef* column;
    size_t sqlPosition;  // among the table's SQL columns, as a RowBuilder counts them
  };

  FieldMap(std::string_view tableName, std::vector<Binding> bindings)
      : table_(&tableOrThrow(tableName)), bindings_(std::move(bindings)) {
    const std::vector<ColumnDef> sqlColumns = table_->sqlColumns();
    for (const Binding& b : bindings_) {
      size_t position = 0;
      while (position < sqlColumns.size() && sqlColumns[position].name != b.name) ++position;
      if (position == sqlColumns.size())
        throw std::logic_error("Table " + table_->tableName + " has no column " + std::string(b.name));
      fields_.push_back({table_->findColumn(b.name), position});
    }
  }

  // The same members read from another table with columns of the same names.
  FieldMap forTable(std::string_view tableName) const { return FieldMap(tableName, bindings_); }
  // These members followed by more.
  FieldMap with(std::initializer_list<Binding> more) const {
    std::vector<Binding> bindings = bindings_;
    bindings.insert(bindings.end(), more.begin(), more.end());
    return FieldMap(table_->tableName, std::move(bindings));
  }

  const TableDef& table() const { return *table_; }
  const std::vector<Field>& fields() const { return fields_; }

  // "a", "b", ... quoted for the connection's dialect, in the map's order.
  std::string selectList(const db::DataBase& db) const {
    std::string list;
    for (const Binding& b : bindings_) list += (list.empty() ? "" : ", ") + db.quoteIdentifier(b.name);
    return list;
  }

  // The row the cursor stands on, from a query whose columns are selectList() (from `first` on).
  Row read(const db::RowCursor& cursor, int first = 0) const {
    Row row{};
    int column = first;
    for (const Binding& b : bindings_) b.read(cursor, column++, row);
    return row;
  }

  // Sets every member's column on the builder's current row.
  void write(const Row& row, RowBuilder& builder) const {
    for (size_t i = 0; i < bindings_.size(); ++i) bindings_[i].write(row, fields_[i].sqlPosition, builder);
  }

 private:
  template <class Value>
  static auto reader(Value Row::*member) {
    return [member](const db::RowCursor& cursor, int column, Row& row) {
      if constexpr (std::is_same_v<Value, std::string>)
        row.*member = std::string(cursor.text(column));
      else if constexpr (std::is_same_v<Value, bool>)
        row.*member = cursor.text(column) == "1";
      else
        row.*member = static_cast<Value>(cursor.integer(column));
    };
  }
  template <class Value>
  static auto writer(Value Row::*member) {
    static_assert(std::is_same_v<Value, std::string> || std::is_same_v<Value, bool> || std::is_same_v<Value, int> ||
                  std::is_same_v<Value, std::int64_t>);
    return [member](const Row& row, size_t column, RowBuilder& builder) {
      if constexpr (std::is_same_v<Value, std::string>)
        builder.setText(column, row.*member);
      else if constexpr (std::is_same_v<Value, bool>)
        builder.setBoolean(column, row.*member);
      else
        builder.setInteger(column, static_cast<std::int32_t>(row.*member));
    };
  }

  static const TableDef& tableOrThrow(std::string_view tableName) {
    const TableDef* table = findTable(tableName);
    if (!table) throw std::logic_error("No snapshot table " + std::string(tableName));
    return *table;
  }

  const TableDef* table_;
  std::vector<Binding> bindings_;
  std::vector<Field> fields_;
};

// " WHERE column IN (a,b,...)" over the given ids, nothing without them (every row). The
// column must be one of the table's.
std::string whereIdIn(const TableDef& table, std::string_view column, const std::vector<int>* ids);

// Walks "SELECT <map's columns> FROM <map's table> [where] ORDER BY id", handing each row to `each`.
template <class Row, class Each>
void forEachRow(db::DataBase& db, const FieldMap<Row>& map, Each each, const std::string& where = {}) {
  auto cursor = db.openQuery("SELECT " + map.selectList(db) + " FROM " + db.quoteIdentifier(map.table().tableName) +
                             where + " ORDER BY id");
  while (cursor->next()) each(map.read(*cursor));
}

// The row of the lowest id, if the table has one.
template <class Row>
std::optional<Row> firstRow(db::DataBase& db, const FieldMap<Row>& map) {
  auto cursor = db.openQuery("SELECT " + map.selectList(db) + " FROM " + db.quoteIdentifier(map.table().tableName) +
                             " ORDER BY id LIMIT 1");
  if (!cursor->next()) return std::nullopt;
  return map.read(*cursor);
}

// Every row of the map's table (with `where`: those it selects), in id order.
template <class Row>
std::vector<Row> selectRows(db::DataBase& db, const FieldMap<Row>& map, const std::string& where = {}) {
  std::vector<Row> rows;
  forEachRow(db, map, [&](Row row) { rows.push_back(std::move(row)); }, where);
  return rows;
}

}  // namespace qm::store
