#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/mem_table.h"

namespace qm::db {

class ActiveRecord;
class DbBackend;

// Where a full import into the embedded store stands with the new file it writes beside the
// snapshot ("<name>.sqlite.new"), which nothing else reads until it replaces the snapshot.
enum class NewSnapshotFile {
  None,      // the snapshot file itself
  BulkLoad,  // the new file, one writer at a time: no journal, no syncs
  Shared,    // the new file, readers beside its writer (a write-ahead log), no syncs
};

// How a server connection sends row batches: a one-row insert executed with arrays of the
// batch's values (MariaDB), a prepared multi-row insert, or LOAD DATA LOCAL of rows served
// from memory.
enum class ServerRowLoad { Arrays, MultiRowInserts, Files };

// Connection settings. An empty host selects the embedded store: one SQLite file per
// database, "<storageDir>/<name>.sqlite". A host selects a MySQL/MariaDB server.

struct DataBaseConfig {
  std::string host;
  int port = 3306;
  std::string userName;
  std::string password;
  std::string dataBaseName;
  std::string storageDir;  // folder of the SQLite files (the project's .code folder)
  // Copied with the config, so that every connection opened like another works on the
  // same file.
  NewSnapshotFile newFile = NewSnapshotFile::None;
  // How a server takes row batches. Arrays, the default, falls back to multi-row inserts
  // on a server that executes no arrays (MySQL), and Files to the inserts on a server that
  // takes no LOAD DATA LOCAL; on an idle machine the files loaded the generated 3,200-file
  // tree in 6.8 s against 5.5 s for the multi-row inserts.
  ServerRowLoad serverRowLoad = ServerRowLoad::Arrays;

  bool isEmbedded() const { return host.empty(); }
};

// The SQL dialect a connection speaks; other layers render their statements for it.
enum class SqlDialect { MySql, Sqlite };

// A bound statement parameter. Booleans are bound as the texts "1" and "0".
class SqlValue {
 public:
  enum class Kind { Null, Integer, Float, Text };
  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(int v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(std::int64_t v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(double v) : kind_(Kind::Float), float_(v) {}
  SqlValue(bool v) : kind_(Kind::Text), text_(v ? "1" : "0") {}
  SqlValue(const char* v) : kind_(Kind::Text), text_(v) {}
  SqlValue(std::string_view v) : kind_(Kind::Text), text_(v) {}
  SqlValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  std::int64_t asInteger() const { return int_; }
  double asFloat() const { return float_; }
  const std::string& asText() const { return text_; }

 private:
  Kind kind_ = Kind::Null;
  std::int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
};

// One value of a row written through DataBase::insertRows (Booleans as the texts "1" and
// "0"). A text views memory of the caller.
struct RowValue {
  SqlValue::Kind kind = SqlValue::Kind::Null;
  // One number for the kind that has one: millions of values pass through a batch, so they
  // are kept small.
  union {
    std::int64_t integer = 0;
    double real;
  };
  std::string_view text;
};

// Every text of one ASCII character, in storage that lasts as long as the program: a store may
// go on pointing at one from row to row. Booleans are written as "1" and "0".
extern const std::array<char, 128> kCharTexts;
inline std::string_view lastingText(char c) { return {kCharTexts.data() + static_cast<unsigned char>(c), 1}; }
inline std::string_view booleanText(bool value) { return lastingText(value ? '1' : '0'); }
inline bool isLastingText(std::string_view text) {
  return text.size() == 1 && static_cast<unsigned char>(text[0]) < kCharTexts.size() &&
         text.data() == kCharTexts.data() + static_cast<unsigned char>(text[0]);
}

// The text as written to its column: cut to a String column's size in characters.
std::string_view textForColumn(std::string_view value, const FieldDef& column);

// A statement text with its positional `?` parameters, for execCmd.
struct SqlCommand {
  std::string sql;
  std::vector<SqlValue> params;
};

// A statement the server or SQLite refused. `code` is the MySQL error number or the
// extended SQLite result code.
class DataBaseError : public std::runtime_error {
 public:
  DataBaseError(const std::string& message, int code = 0, bool duplicateKey = false)
      : std::runtime_error(message), code_(code), duplicateKey_(duplicateKey) {}
  int code() const { return code_; }
  bool isDuplicateKey() const { return duplicateKey_; }

 private:
  int code_;
  bool duplicateKey_;
};

// One swallowed statement error, kept for diagnostics.
struct StatementError {
  std::string sql;
  std::string message;
};

// Which result column fills which field of a bulk-loaded row, with the field's type.
struct ColumnCopy {
  int field = -1;
  int column = -1;
  FieldType type = FieldType::Integer;
};

// A forward-only cursor over a query result. Values of SQL NULL read as "" / 0.
class RowCursor {
 public:
  virtual ~RowCursor() = default;
  // Moves to the next row (the first on the first call); false at the end.
  virtual bool next() = 0;
  virtual int columnCount() const = 0;
  virtual std::string columnName(int column) const = 0;
  // The in-memory field type and size a result column maps onto (varchar(n) is String n,
  // char(1) Boolean, int Integer, float Float, text types Memo).
  virtual FieldDef columnDef(int column) const = 0;
  virtual bool isNull(int column) const = 0;
  virtual std::string_view text(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual double real(int column) const = 0;
  // -1 when the result has no such column (ASCII case-insensitive).
  int columnIndex(std::string_view name) const;
  // Fills the row begun by table.beginRow() from the current result row, converted as
  // putValue converts; a NULL leaves its cell null.
  virtual void putRow(MemTable& table, const std::vector<ColumnCopy>& copies) const;
};

// Each field of the table that a result column of its name feeds (the first such column).
std::vector<ColumnCopy> columnCopies(const MemTable& table, const RowCursor& cursor);
// How a stored Boolean reads: "1" or "true" in any case is true, anything else false.
bool isTrueText(std::string_view value);

// Stores one non-null result column into a field of the table's pending row, converted to
// the field's type (Booleans from "1" or "true").
void copyValue(MemTable& table, int field, const RowCursor& row, int column);
// The same conversion into the row begun by table.beginRow(), for bulk loads.
void putValue(MemTable& table, int field, const RowCursor& row, int column);

// What a connection opened like another takes over from it: the config (the new snapshot
// file included), the deferred checkpoints, the page cache, batching and the known table
// columns. A value of its own, so that it may be taken on one thread and opened on another.
struct ConnectionSettings {
  DataBaseConfig config;
  bool checkpointsDeferred = false;
  int pageCacheMiB = 0;
  bool batchWrites = true;
  std::map<std::string, std::vector<FieldDef>, std::less<>> tableColumns;
};

// The connection to the snapshot store: a MySQL/MariaDB server or the embedded SQLite
// files, chosen by the config's host. Every statement-running operation connects on demand
// and selects the configured database when it differs from the current one.
//
// Row inserts posted through save() are buffered per table and written in batches; every
// buffer is flushed before any other statement runs (and by flush()). Errors of execSql
// and execCmd are swallowed, as callers rely on, but counted and kept for diagnostics.
class DataBase {
 public:
  explicit DataBase(DataBaseConfig config = {});
  ~DataBase();
  DataBase(const DataBase&) = delete;
  DataBase& operator=(const DataBase&) = delete;

  SqlDialect dialect() const;
  const DataBaseConfig& config() const { return config_; }

  // What the store does, for callers that plan bulk work around it. Several connections
  // write at once to a server; the embedded store takes one writer at a time.
  bool writesInParallel() const;
  // Commits go to a log that checkpoint() copies into the database file (the embedded store).
  bool keepsCommitLog() const;
  // An UPDATE takes ORDER BY, so that rows whose keys it shifts never meet (MySQL).
  bool updatesInGivenOrder() const;
  // Takes in the tables and indexes other connections made or dropped: the embedded store
  // would go on preparing statements against its last look at them.
  void noticeSchemaChanges();
  // A connection of its own to the database this one has configured, set up as this one
  // (ConnectionSettings), connected and with the database open. Throws DataBaseError with
  // the store's message when it cannot connect or the database cannot be opened.
  std::unique_ptr<DataBase> openLike() const;
  ConnectionSettings connectionSettings() const;
  static std::unique_ptr<DataBase> openLike(const ConnectionSettings& settings);

  // Replaces host, port, user, password and storage folder when any of them differs
  // (disconnecting first); the configured database name stays.
  void setConfig(const DataBaseConfig& config);
  // Takes the name only when that database exists; otherwise the old name stays.
  void setDatabaseName(const std::string& name);

  // False when the login is refused or the server cannot be reached. The embedded store
  // always connects.
  bool connect();
  void disconnect();
  bool isConnected() const;
  // The message of the last failed connect, "" after a successful one.
  const std::string& lastConnectError() const { return lastConnectError_; }

  bool getDatabaseNames(std::vector<std::string>& list);
  // False when not connected (it does not connect); names compare ASCII case-insensitively.
  bool databaseExists(const std::string& name);
  // MySQL: "CREATE DATABASE `name`" through execSql when no database of that name exists;
  // SQLite: creates the file.
  void createDatabase(const std::string& name);
  bool getTableNames(std::vector<std::string>& list);

  // Statements whose errors reach the caller as DataBaseError.
  std::int64_t getCount(const std::string& sql);
  std::int64_t getRecordCount(const std::string& tableName);
  std::int64_t getMaxId(const std::string& tableName);
  // How many rows to make room for before reading all of `tableName`: its highest id (read
  // from the primary key, so cheap), capped; 0 when the table has no id or the id cannot be
  // read. Asked before the reading query is opened, as a server session runs one at a time.
  size_t rowCountHint(const std::string& tableName);
  // Runs one statement; returns the number of affected rows.
  std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params = {});
  std::unique_ptr<RowCursor> openQuery(const std::string& sql,
                                       const std::vector<SqlValue>& params = {});

  // Statements whose errors are swallowed (counted, see statementErrors).
  void execSql(const std::string& sql);
  void execCmd(const SqlCommand& command);

  // Reads rows of `tableName` into the in-memory table: "SELECT fieldNames FROM table
  // [WHERE whereSql] [ORDER BY orderBySql] [LIMIT limit]". Values are copied into the
  // fields both have by name; a table without fields first gets one per result column.
  // `whereSql` may be a user's filter: it must form one read-only statement. Returns true
  // when the whole table was read (no where text, no limit).
  bool loadDataSet(MemTable& dataSet, const std::string& tableName,
                   const std::string& whereSql = {}, const std::string& fieldNames = "*",
                   const std::string& orderBySql = {}, int limit = 0);

  // The columns (name, type, size; `id` first) of a table that rows are written to. Known
  // columns let inserts be batched and texts be cut to their column size.
  void setTableColumns(const std::string& tableName, std::vector<FieldDef> columns);
  const std::vector<FieldDef>* tableColumns(std::string_view tableName) const;

  // Writes one active record: an insert (buffered) or an update. Duplicate keys are
  // ignored; any other error is thrown.
  void save(ActiveRecord& record);
  // Rows that are already values in column order, for a writer that built them itself: the
  // handle of `tableName` with these columns, then `rowCount` rows of `columns.size()` values
  // each, texts already cut to their columns. Buffered like the inserts of save(); the texts
  // need to stay valid only during the call. Duplicate keys are ignored.
  int insertTarget(const std::string& tableName, const std::vector<FieldDef>& columns);
  void insertRows(int target, const RowValue* values, size_t rowCount);
  // Writes every buffered row.
  void flush();
  // A bulk run defers the checkpoints of the embedded store's write-ahead log: commits only
  // append to the log, and checkpoint() copies the committed pages into the database file
  // (without blocking other connections' reads and writes) when the run chooses. Durability
  // is the same either way; a server ignores both.
  void setCheckpointsDeferred(bool deferred);
  bool checkpointsDeferred() const { return checkpointsDeferred_; }
  void checkpoint();
  // How large the embedded store's log file is (it grows with commits and shrinks only when a
  // checkpoint empties it); 0 for a server or without a selected database.
  std::int64_t commitLogBytes();
  // How much of its file the embedded store keeps in memory on this connection, for every
  // file the connection opens from now on; a server keeps its own caches and ignores it.
  void setPageCacheSize(int mebibytes);
  // A full import into the embedded store writes its snapshot as a new file beside the old
  // one, which stays as it was until the new one is complete. begin makes the (empty) new
  // file of the configured database the one this connection and every connection opened
  // like it work on; false for a server, which writes in place. shareNewFile ends the bulk
  // load: from then on readers may work beside the writer (no other connection may have
  // the file open while it changes). replace puts the new file in the old one's place (no
  // other connection may have it open); discard deletes it. After either this connection
  // works on the snapshot file again.
  bool beginNewSnapshotFile();
  void shareNewSnapshotFile();
  void replaceWithNewSnapshotFile();
  void discardNewSnapshotFile();
  // Batching is on by default; off, every insert is one statement (for comparisons).
  void setBatchWrites(bool on);
  bool batchWrites() const { return batchWrites_; }

  // Identifier and string literal in this dialect: MySQL `name`, SQLite "name"; 'text'
  // with single quotes doubled (complete escaping, as backslashes are plain characters in
  // both stores).
  std::string quoteIdentifier(std::string_view name) const;
  static std::string quoteString(std::string_view text);
  // A text as an SQL value of exactly its bytes, whatever quotes, backslashes or bytes that
  // are not UTF-8 it holds.
  std::string exactTextLiteral(std::string_view bytes) const;
  // " AND column = value", compared byte for byte whatever the column's collation.
  std::string andBinaryEquals(std::string_view column, const std::string& valueSql) const;
  std::string renameTableSql(const std::string& table, const std::string& to) const;
  // Makes the table's next id follow its largest one after ids were moved down; "" when the
  // store does so by itself.
  std::string idCounterResetSql(const std::string& table) const;

  // Swallowed statement errors: how many since creation, and the last 50.
  std::int64_t statementErrorCount() const { return statementErrorCount_; }
  const std::deque<StatementError>& statementErrors() const { return statementErrors_; }

 private:
  DbBackend& backend();
  DbBackend& connectedBackend();
  void recordStatementError(const std::string& sql, const std::string& message);
  void saveUpdate(ActiveRecord& record);
  void saveSingleInsert(ActiveRecord& record, const std::vector<FieldDef>* columns);

  DataBaseConfig config_;
  std::unique_ptr<DbBackend> backend_;
  std::string lastConnectError_;
  std::map<std::string, std::vector<FieldDef>, std::less<>> tableColumns_;
  struct RecordLayout {
    const std::vector<FieldDef>* columns = nullptr;
    std::vector<int> positions;  // per record field, -1 for a column the table lacks
    int target = -1;             // the backend's insert target of the table
  };
  // The record's layout, nullptr when its table's columns are not known.
  RecordLayout* layoutOf(const ActiveRecord& record);
  // The record's values in column order into rowValues_; false when a field with a value
  // has no column.
  bool fillRow(const ActiveRecord& record, const RecordLayout& layout);

  std::unordered_map<std::uint64_t, RecordLayout> layouts_;  // by record serial
  std::vector<size_t> targetWidths_;                           // columns per insertTarget handle
  std::vector<RowValue> rowValues_;
  bool batchWrites_ = true;
  bool checkpointsDeferred_ = false;
  int pageCacheMiB_ = 0;  // 0: the store's default
  std::int64_t statementErrorCount_ = 0;
  std::deque<StatementError> statementErrors_;
};

}  // namespace qm::db
