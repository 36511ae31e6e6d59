#pragma once

// Internal to src/db: what DataBase needs from each store. The client handles stay inside
// the backend's source file.

#include <memory>
#include <string>
#include <vector>

#include "db/data_base.h"

namespace qm::db {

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

  // One row for the table's full column list, written now or at the next flush.
  virtual void bufferInsert(const std::string& table, const std::vector<FieldDef>& columns,
                            const std::vector<SqlValue>& row) = 0;
  virtual void flushInserts() = 0;
  virtual bool hasBufferedRows() const = 0;
  // The column list of a table changed: statements prepared for it are stale.
  virtual void forgetInsertStatement(const std::string& table) = 0;
};

std::unique_ptr<DbBackend> makeMySqlBackend(const DataBaseConfig& config);
std::unique_ptr<DbBackend> makeSqliteBackend(const DataBaseConfig& config);

// A float as SQL numeral: rounded to 2 decimals, point as separator, locale-independent.
std::string formatSqlFloat(double value);

// True when the name can serve as a database (and file) name: not empty, no "/", no NUL,
// not "." or "..".
bool isUsableDatabaseName(const std::string& name);

}  // namespace qm::db
