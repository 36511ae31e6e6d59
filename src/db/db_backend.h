#pragma once

// Internal to src/db: what DataBase needs from each store. The client handles stay inside
// the backend's source file.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_base.h"

namespace qm::db {

// Rows copied for a later multi-row statement: the values in column order, their texts in
// one buffer of their own.
class BufferedRows {
 public:
  void add(const std::vector<RowValue>& row) { add(row.data(), row.size()); }
  void add(const RowValue* row, size_t width) {
    for (const RowValue& v : std::span(row, width)) {
      values_.push_back(v);
      if (v.kind == SqlValue::Kind::Text) {
        // An offset until the texts are pointed at: the buffer may still move.
        values_.back().integer = static_cast<std::int64_t>(texts_.size());
        texts_.append(v.text);
      }
    }
    ++rowCount_;
    pointed_ = false;
  }
  int rowCount() const { return rowCount_; }
  size_t textBytes() const { return texts_.size(); }
  // Every value of every row; texts view the buffer until the next add or clear.
  const std::vector<RowValue>& values() {
    if (!pointed_) {
      for (RowValue& v : values_)
        if (v.kind == SqlValue::Kind::Text)
          v.text = std::string_view(texts_).substr(static_cast<size_t>(v.integer), v.text.size());
      pointed_ = true;
    }
    return values_;
  }
  void clear() {
    values_.clear();
    texts_.clear();
    rowCount_ = 0;
    pointed_ = false;
  }

 private:
  std::vector<RowValue> values_;
  std::string texts_;
  int rowCount_ = 0;
  bool pointed_ = false;
};

class DbBackend {
 public:
  virtual ~DbBackend() = default;

  virtual SqlDialect dialect() const = 0;
  // False with the reason in `error` when the store cannot be reached.
  virtual bool connect(std::string& error) = 0;
  virtual void disconnect() = 0;
  virtual bool isConnected() const = 0;

  virtual std::vector<std::string> databaseNames() = 0;
  virtual void createDatabase(const std::string& name) = 0;
  // Makes `name` the current database when it is not already; "" leaves none selected.
  virtual void selectDatabase(const std::string& name) = 0;
  virtual std::vector<std::string> tableNames() = 0;

  // Both throw DataBaseError. `userText` marks a statement built around a user's filter:
  // it must be one read-only statement.
  virtual std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) = 0;
  virtual std::unique_ptr<RowCursor> query(const std::string& sql,
                                           const std::vector<SqlValue>& params,
                                           bool userText) = 0;

  // The handle rows of this table and column list are buffered under. Asking again with
  // another column list makes the old statement stale; handles stay valid for the
  // backend's life.
  virtual int insertTarget(const std::string& table, const std::vector<FieldDef>& columns) = 0;
  // One row for the target's full column list, written now or at the next flush.
  virtual void bufferInsert(int target, const std::vector<RowValue>& row) = 0;
  // `rowCount` rows of `width` values (the target's full column list), back to back,
  // written now or at the next flush; their texts need to stay valid only during the call.
  virtual void insertRows(int target, const RowValue* values, size_t width, size_t rowCount) {
    std::vector<RowValue> row;
    for (size_t r = 0; r < rowCount; ++r) {
      row.assign(values + r * width, values + (r + 1) * width);
      bufferInsert(target, row);
    }
  }
  virtual void flushInserts() = 0;
  virtual bool hasBufferedRows() const = 0;
  // Deferred: commits leave the log of an embedded store to grow until checkpoint() (or a
  // connection that does not defer them) copies it into the database file.
  virtual void setCheckpointsDeferred(bool /*deferred*/) {}
  virtual void checkpoint() {}
  // The size of the embedded store's log file; 0 without one.
  virtual std::int64_t commitLogBytes() { return 0; }
  // Another connection may have changed the tables and indexes.
  virtual void noticeSchemaChanges() {}
  // The page cache of every file opened from now on, and of the open one.
  virtual void setPageCacheSize(int /*mebibytes*/) {}
  // The embedded store's new snapshot file (DataBase::beginNewSnapshotFile): which file and
  // mode the next selectDatabase opens, making it anew at BulkLoad; a stage change closes
  // the open file. A server keeps None.
  virtual void setNewFileStage(const std::string& /*name*/, NewSnapshotFile /*stage*/) {}
  // The new file of `name` replaces its snapshot file, or is deleted; both close it first.
  virtual void replaceWithNewFile(const std::string& /*name*/) {}
  virtual void removeNewFile(const std::string& /*name*/) {}
  // The column list of a table changed: statements prepared for it are stale.
  virtual void forgetInsertStatement(const std::string& table) = 0;
  // The collation a column compares with when the store does not keep it through an
  // expression ("" when the store needs no help, as MySQL, or the column is unknown).
  virtual std::string columnCollation(const std::string& /*table*/, const std::string& /*column*/) { return {}; }
};

std::unique_ptr<DbBackend> makeMySqlBackend(const DataBaseConfig& config);
std::unique_ptr<DbBackend> makeSqliteBackend(const DataBaseConfig& config);

// A float as SQL numeral: rounded to 2 decimals, point as separator, locale-independent.
std::string formatSqlFloat(double value);

// True when the name can serve as a database (and file) name: not empty, no "/", no NUL,
// not "." or "..".
bool isUsableDatabaseName(const std::string& name);

}  // namespace qm::db
