#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "db/active_record.h"
#include "store/snapshot_schema.h"

namespace qm::store {

// Fills the rows of one snapshot table through its active record by column position. The
// record's field of every column is found once, when the builder is made, so setting a value
// costs an index and never a search by name; posting hands the row to the record's handler
// as before (the connection's batch or a background writer).
//
// Columns are counted as the table's SQL columns (`id` first, then the schema's order). A
// writer that names its columns where it sets them (`slot("line_nr")`) passes the names as
// literals: each column remembers the literals set after it on earlier rows, so a writer that sets
// the same columns row after row finds each by one comparison of addresses, and a name is
// searched for only where the sequence changes.
class RowBuilder {
 public:
  explicit RowBuilder(db::ActiveRecord& record);
  RowBuilder(db::ActiveRecord& record, const TableDef& table);

  const TableDef& table() const { return *table_; }
  // The position of a column; throws std::logic_error for a name the table lacks.
  size_t column(std::string_view name) const;

  // Starts a new row with the record's next id, or with the given one.
  void append() {
    record_->append();
    last_ = 0;
  }
  void append(std::int32_t id) {
    append();
    record_->idField().setAsInteger(id);
  }
  // Starts changing the stored row of that id: only the columns set are written.
  void edit(std::int32_t id) {
    record_->idField().setAsInteger(id);
    record_->edit();
    last_ = 0;
  }
  std::int32_t id() const { return record_->currId(); }

  void setText(size_t column, std::string_view utf8) { field(column).setAsString(utf8); }
  void setInteger(size_t column, std::int32_t value) { field(column).setAsInteger(value); }
  void setBoolean(size_t column, bool value) { field(column).setAsBoolean(value); }
  void setFloat(size_t column, double value) { field(column).setAsFloat(value); }

  // The column of a name given as a literal; see the class comment.
  template <size_t N>
  size_t slot(const char (&name)[N]) {
    return slotOf(std::string_view(name, N - 1));
  }

  void post() { record_->post(); }

 private:
  // The two literals last set after a column, the later first: a writer that sets a column
  // only on some rows alternates between two followers.
  struct Guess {
    const char* name[2] = {nullptr, nullptr};
    size_t column[2] = {0, 0};
  };
  size_t slotOf(std::string_view literal) {
    Guess& guess = after_[last_];
    if (guess.name[0] == literal.data()) return last_ = guess.column[0];
    if (guess.name[1] != literal.data()) {
      guess.name[1] = literal.data();
      guess.column[1] = column(literal);
    }
    std::swap(guess.name[0], guess.name[1]);
    std::swap(guess.column[0], guess.column[1]);
    return last_ = guess.column[0];
  }

  db::ActiveRecordField& field(size_t column) { return record_->field(positions_[column]); }

  db::ActiveRecord* record_;
  const TableDef* table_;
  std::vector<ColumnDef> columns_;
  std::vector<size_t> positions_;  // the record's field of each column
  std::vector<Guess> after_;       // by column: the literals set after it
  size_t last_ = 0;                // the column set last (`id` at the start of a row)
};

}  // namespace qm::store
