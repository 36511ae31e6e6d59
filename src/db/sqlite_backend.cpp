#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "db/db_backend.h"
#include "support/text.h"

namespace qm::db {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".sqlite";
// The suffix of the file a full import writes before it replaces the snapshot.
constexpr const char* kNewFileSuffix = ".new";
// Rows written inside one transaction before it is committed.
constexpr int kRowsPerTransaction = 50000;
// Rows of one multi-row INSERT: fewer statement runs, and far below the parameter limit.
constexpr int kMaxRowsPerStatement = 32;
// The WAL size in pages at which SQLite checkpoints by itself, its default.
constexpr const char* kAutoCheckpoint = "PRAGMA wal_autocheckpoint=1000";
constexpr const char* kNoAutoCheckpoint = "PRAGMA wal_autocheckpoint=0";
constexpr const char* kPageSize = "PRAGMA page_size=16384";

// The files SQLite keeps beside a database: its journals.
constexpr const char* kCompanionSuffixes[] = {"", "-wal", "-shm", "-journal"};

bool isSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string systemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Removes the file (a link itself, never what it points at); a missing file is fine.
void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw DataBaseError(systemError("Cannot delete", path));
}

// Writes what the file and folder hold to the disk, so that a rename made afterwards never
// publishes a file whose pages were still in memory.
void syncToDisk(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw DataBaseError(systemError("Cannot open", path));
  int rc = ::fsync(fd);
  int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  if (rc != 0) throw DataBaseError(systemError("Cannot write", path));
}

bool isDuplicateKeyCode(int extendedCode) {
  return extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY || extendedCode == SQLITE_CONSTRAINT_UNIQUE;
}

DataBaseError errorOf(sqlite3* db, const std::string& context = {}) {
  int code = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  if (!context.empty()) message = context + ": " + message;
  return DataBaseError(message, code, isDuplicateKeyCode(code));
}

std::string sqlIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool isBlankTail(const char* tail) {
  for (; tail && *tail; ++tail)
    if (!text::isBlankChar(*tail) && *tail != ';') return false;
  return true;
}

FieldDef fieldDefOfDeclType(std::string name, const char* declType) {
  FieldDef def{std::move(name), FieldType::Memo, 0};
  if (!declType) return def;
  std::string t = text::toLowerAscii(declType);
  auto sizeIn = [&t]() {
    size_t open = t.find('(');
    return open == std::string::npos ? 0 : std::atoi(t.c_str() + open + 1);
  };
  if (t.find("int") != std::string::npos) {
    def.type = FieldType::Integer;
  } else if (t.rfind("varchar", 0) == 0) {
    def.type = FieldType::String;
    def.size = sizeIn();
  } else if (t.rfind("char", 0) == 0) {
    def.size = sizeIn();
    def.type = def.size == 1 ? FieldType::Boolean : FieldType::String;
  } else if (t.find("float") != std::string::npos || t.find("double") != std::string::npos ||
             t.find("real") != std::string::npos || t.find("dec") != std::string::npos) {
    def.type = FieldType::Float;
  }
  return def;
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<SqlValue>& params) {
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
    throw DataBaseError("Statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
                        " parameters, " + std::to_string(params.size()) + " given");
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlValue& v = params[i];
    int at = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (v.kind()) {
      case SqlValue::Kind::Null: rc = sqlite3_bind_null(stmt, at); break;
      case SqlValue::Kind::Integer: rc = sqlite3_bind_int64(stmt, at, v.asInteger()); break;
      case SqlValue::Kind::Float: rc = sqlite3_bind_double(stmt, at, v.asFloat()); break;
      case SqlValue::Kind::Text:
        rc = sqlite3_bind_text(stmt, at, v.asText().data(), static_cast<int>(v.asText().size()),
                               SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) throw errorOf(db);
  }
}

// The text of a value, read before its length as SQLite asks.
std::string_view textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  if (!t) return {};
  return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))};
}

class SqliteCursor : public RowCursor {
 public:
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~SqliteCursor() override { sqlite3_finalize(stmt_); }

  bool next() override {
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    throw errorOf(db_);
  }
  int columnCount() const override { return sqlite3_column_count(stmt_); }
  std::string columnName(int c) const override {
    const char* n = sqlite3_column_name(stmt_, c);
    return n ? n : "";
  }
  FieldDef columnDef(int c) const override {
    return fieldDefOfDeclType(columnName(c), sqlite3_column_decltype(stmt_, c));
  }
  bool isNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::string_view text(int c) const override {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    if (!t) return {};
    return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, c))};
  }
  std::int64_t integer(int c) const override { return sqlite3_column_int64(stmt_, c); }
  double real(int c) const override { return sqlite3_column_double(stmt_, c); }
  void putRow(MemTable& table, const std::vector<ColumnCopy>& copies) const override {
    for (const ColumnCopy& copy : copies) {
      // One statement call per cell; reading the value from it costs no further one.
      sqlite3_value* v = sqlite3_column_value(stmt_, copy.column);
      if (sqlite3_value_type(v) == SQLITE_NULL) continue;
      switch (copy.type) {
        case FieldType::AutoInc:
        case FieldType::Integer: table.putInteger(copy.field, sqlite3_value_int64(v)); break;
        case FieldType::Float: table.putFloat(copy.field, sqlite3_value_double(v)); break;
        case FieldType::Boolean: table.putBoolean(copy.field, isTrueText(textOf(v))); break;
        case FieldType::String:
        case FieldType::Memo: table.putText(copy.field, textOf(v)); break;
      }
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool done_ = false;
};

// The embedded store: database N is the file "<storage folder>/N.sqlite".
class SqliteBackend : public DbBackend {
 public:
  explicit SqliteBackend(const DataBaseConfig& config) : dir_(config.storageDir), stage_(config.newFile) {}
  ~SqliteBackend() override { closeFile(); }

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

  bool connect(std::string&) override {
    connected_ = true;
    return true;
  }
  void disconnect() override {
    closeFile();
    connected_ = false;
  }
  bool isConnected() const override { return connected_; }

  std::vector<std::string> databaseNames() override {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (p.extension() == kExtension && it->is_regular_file(ec)) names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void createDatabase(const std::string& name) override {
    if (!isUsableDatabaseName(name)) throw DataBaseError("Invalid database name \"" + name + "\"");
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) throw DataBaseError("Cannot create folder " + dir_.string() + ": " + ec.message());
    sqlite3* db = nullptr;
    std::string path = (dir_ / (name + kExtension)).string();
    refuseSymbolicLinks(path);
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
      DataBaseError error = db ? errorOf(db, path) : DataBaseError("Cannot create " + path);
      sqlite3_close_v2(db);
      throw error;
    }
    // A snapshot is written in bulk and read in table scans: pages of 16 kB quarter the
    // page reads, writes and b-tree steps of 4 kB ones. Like WAL, a property the new file
    // keeps, so it is set before anything else.
    sqlite3_exec(db, kPageSize, nullptr, nullptr, nullptr);
    // WAL is a property of the file; setting it here keeps the first writer from needing it.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
  }

  void selectDatabase(const std::string& name) override {
    if (db_ && name == current_) return;
    if (db_) flushInserts();
    closeFile();
    if (name.empty()) return;
    if (!isUsableDatabaseName(name)) throw DataBaseError("Invalid database name \"" + name + "\"");
    std::string path = filePath(name);
    refuseSymbolicLinks(path);
    // A connection serves one thread at a time (DataBase is not shared), so SQLite's own
    // connection mutex is only overhead on every call.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw DataBaseError("Unknown database '" + name + "'", rc);
    }
    current_ = name;
    sqlite3_busy_timeout(db_, 5000);
    // Nothing reads a new file before it is complete, and an incomplete one is deleted: it
    // needs neither a journal to roll back nor syncs to survive a crash. Its readers beside
    // the writer need the write-ahead log again, which only the file's one connection can
    // switch on.
    const bool newFile = stage_ != NewSnapshotFile::None;
    // The empty new file takes the page size of the connection that writes first.
    if (newFile) sqlite3_exec(db_, kPageSize, nullptr, nullptr, nullptr);
    // First: switching the new file into the log syncs it under the default setting.
    sqlite3_exec(db_, newFile ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const char* journal = stage_ == NewSnapshotFile::BulkLoad ? "PRAGMA journal_mode=OFF" : "PRAGMA journal_mode=WAL";
    if (sqlite3_exec(db_, journal, nullptr, nullptr, nullptr) != SQLITE_OK && newFile) {
      DataBaseError error = errorOf(db_, path);
      closeFile();
      throw error;
    }
    if (checkpointsDeferred_) sqlite3_exec(db_, kNoAutoCheckpoint, nullptr, nullptr, nullptr);
    applyPageCacheSize();
  }

  void setNewFileStage(const std::string& name, NewSnapshotFile stage) override {
    if (db_) flushInserts();
    closeFile();
    stage_ = stage;
    if (stage != NewSnapshotFile::BulkLoad) return;
    if (!isUsableDatabaseName(name)) throw DataBaseError("Invalid database name \"" + name + "\"");
    const std::string path = filePath(name);
    // What a stopped or killed run left, a stale journal above all, must not reach the new
    // file; a link left there goes itself, what it points at stays untouched.
    refuseLinkedFolder();
    for (const char* suffix : kCompanionSuffixes) removeFile(path + suffix);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
      DataBaseError error = db ? errorOf(db, path) : DataBaseError("Cannot create " + path);
      sqlite3_close_v2(db);
      removeFile(path);
      throw error;
    }
    sqlite3_close_v2(db);
  }

  void replaceWithNewFile(const std::string& name) override {
    if (stage_ == NewSnapshotFile::None) return;
    const std::string newPath = filePath(name);
    if (db_) {
      flushInserts();
      // Everything in the log goes into the file, and the log is emptied.
      if (sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK) {
        DataBaseError error = errorOf(db_, newPath);
        closeFile();
        throw error;
      }
    }
    closeFile();
    stage_ = NewSnapshotFile::None;
    const std::string oldPath = filePath(name);
    struct stat st {};
    if (::lstat((newPath + "-wal").c_str(), &st) == 0 && st.st_size > 0)
      throw DataBaseError("The new snapshot file " + newPath + " was not completely written");
    for (const char* suffix : {"-wal", "-shm", "-journal"}) removeFile(newPath + suffix);
    syncToDisk(newPath, O_RDONLY);
    refuseSymbolicLinks(oldPath);
    // The old file's log and journal would be read as the new file's: the old file takes
    // in its log first, so that it is whole on its own until the rename replaces it.
    if (exists(oldPath)) {
      sqlite3* old = nullptr;
      if (sqlite3_open_v2(oldPath.c_str(), &old, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
        sqlite3_exec(old, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_close_v2(old);
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) removeFile(oldPath + suffix);
    if (::rename(newPath.c_str(), oldPath.c_str()) != 0)
      throw DataBaseError(systemError("Cannot rename " + newPath + " to", oldPath));
    syncToDisk(dir_.string(), O_RDONLY | O_DIRECTORY);
  }

  void removeNewFile(const std::string& name) override {
    if (stage_ == NewSnapshotFile::None) return;
    // Nothing of the run is written any more.
    dropBufferedRows();
    if (db_ && inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    closeFile();
    const std::string path = filePath(name);
    stage_ = NewSnapshotFile::None;
    for (const char* suffix : kCompanionSuffixes) removeFile(path + suffix);
  }

  void setCheckpointsDeferred(bool deferred) override {
    if (deferred == checkpointsDeferred_) return;
    if (db_) flushInserts();
    checkpointsDeferred_ = deferred;
    if (db_) sqlite3_exec(db_, deferred ? kNoAutoCheckpoint : kAutoCheckpoint, nullptr, nullptr, nullptr);
  }

  void noticeSchemaChanges() override {
    // SQLite looks at the schema again when it next reads the file.
    if (!db_) return;
    flushInserts();
    sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }

  void setPageCacheSize(int mebibytes) override {
    pageCacheMiB_ = mebibytes;
    if (db_) applyPageCacheSize();
  }

  void checkpoint() override {
    if (!db_) return;
    flushInserts();
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
  }

  std::int64_t commitLogBytes() override {
    const char* file = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
    struct stat st {};
    if (!file || !*file || ::lstat((std::string(file) + "-wal").c_str(), &st) != 0) return 0;
    return st.st_size;
  }

  std::string columnCollation(const std::string& table, const std::string& column) override {
    if (!db_) return {};
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db_, "main", table.c_str(), column.c_str(), nullptr, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK || !collation)
      return {};
    return text::equalsIgnoreCase(collation, "BINARY") ? std::string() : std::string(collation);
  }

  std::vector<std::string> tableNames() override {
    std::vector<std::string> names;
    auto cursor = query(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name",
        {}, false);
    while (cursor->next()) names.emplace_back(cursor->text(0));
    return names;
  }

  std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* stmt = prepare(sql, false);
    try {
      bindAll(db_, stmt, params);
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) throw errorOf(db_);
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
    sqlite3_finalize(stmt);
    return sqlite3_changes64(db_);
  }

  std::unique_ptr<RowCursor> query(const std::string& sql, const std::vector<SqlValue>& params,
                                   bool userText) override {
    sqlite3_stmt* stmt = prepare(sql, userText);
    try {
      bindAll(db_, stmt, params);
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
    return std::make_unique<SqliteCursor>(db_, stmt);
  }

  int insertTarget(const std::string& table, const std::vector<FieldDef>& columns) override {
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const FieldDef& c : columns) names.push_back(c.name);
    for (size_t i = 0; i < targets_.size(); ++i) {
      InsertTarget& t = targets_[i];
      if (t.table != table) continue;
      if (t.columns != names) {
        // Rows buffered for the old column list go out with it.
        if (t.rows.rowCount() > 0 && db_) writeBufferedRows(t);
        finalizeTarget(t);
        t.columns = std::move(names);
      }
      return static_cast<int>(i);
    }
    InsertTarget& t = targets_.emplace_back();
    t.table = table;
    t.columns = std::move(names);
    return static_cast<int>(targets_.size() - 1);
  }

  void bufferInsert(int target, const std::vector<RowValue>& row) override {
    requireFile();
    InsertTarget& t = targets_.at(static_cast<size_t>(target));
    if (row.size() != t.columns.size())
      throw DataBaseError("Row of " + std::to_string(row.size()) + " values for " +
                          std::to_string(t.columns.size()) + " columns of " + t.table);
    beginTransaction();
    if (!t.single.stmt) prepareTarget(t);
    if (t.rowsPerStatement <= 1) {
      stepRow(t.single, row.data(), row.size());
    } else {
      t.rows.add(row);
      if (t.rows.rowCount() == t.rowsPerStatement) writeBufferedRows(t);
    }
    if (++rowsInTransaction_ >= kRowsPerTransaction) commitRows();
  }

  void insertRows(int target, const RowValue* values, size_t width, size_t rowCount) override {
    requireFile();
    InsertTarget& t = targets_.at(static_cast<size_t>(target));
    if (width != t.columns.size())
      throw DataBaseError("Row of " + std::to_string(width) + " values for " + std::to_string(t.columns.size()) +
                          " columns of " + t.table);
    beginTransaction();
    if (!t.single.stmt) prepareTarget(t);
    const size_t run = static_cast<size_t>(std::max(1, t.rowsPerStatement));
    size_t at = 0;
    // Rows left over from the last call fill the first run, so runs stay full.
    const size_t waiting = static_cast<size_t>(t.rows.rowCount());
    if (waiting > 0 && t.multi.stmt && waiting + rowCount >= run) {
      const std::vector<RowValue>& buffered = t.rows.values();
      at = run - waiting;
      try {
        bindValues(t.multi, buffered.data(), buffered.size(), 1);
        stepRow(t.multi, values, at * width, static_cast<int>(buffered.size()) + 1);
      } catch (...) {
        t.rows.clear();
        throw;
      }
      t.rows.clear();
    }
    if (t.multi.stmt)
      for (; rowCount - at >= run; at += run) stepRow(t.multi, values + at * width, run * width);
    if (!t.multi.stmt) {
      for (; at < rowCount; ++at) stepRow(t.single, values + at * width, width);
    } else {
      // Copied: the caller's texts are gone after the call.
      for (; at < rowCount; ++at) t.rows.add(values + at * width, width);
    }
    rowsInTransaction_ += static_cast<int>(rowCount);
    if (rowsInTransaction_ >= kRowsPerTransaction) commitRows();
  }

  void flushInserts() override {
    if (inTransaction_) commitRows();
    endBulkWrite();
  }

  // Also while rows were committed but their bulk write has not been ended by a flush.
  bool hasBufferedRows() const override { return inTransaction_ || bulkWriting_; }

  void forgetInsertStatement(const std::string& table) override {
    for (InsertTarget& t : targets_)
      if (t.table == table) finalizeTarget(t);
  }

 private:
  // A page cache belongs to the open file: each file opened takes it anew. Back at the
  // default, a file keeps the size it opens with.
  void applyPageCacheSize() {
    if (pageCacheMiB_ <= 0 && !openingCacheSize_) return;
    if (!openingCacheSize_) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        openingCacheSize_ = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
      if (!openingCacheSize_) return;
    }
    const std::int64_t size =
        pageCacheMiB_ > 0 ? -static_cast<std::int64_t>(pageCacheMiB_) * 1024 : *openingCacheSize_;
    const std::string sql = "PRAGMA cache_size = " + std::to_string(size);
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

  void requireFile() const {
    if (!db_) throw DataBaseError("No database selected", SQLITE_MISUSE);
  }

  sqlite3_stmt* prepare(const std::string& sql, bool userText) {
    requireFile();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) !=
        SQLITE_OK)
      throw errorOf(db_);
    if (!stmt) throw DataBaseError("Empty statement");
    bool oneStatement = isBlankTail(tail);
    if (!oneStatement || (userText && !sqlite3_stmt_readonly(stmt))) {
      sqlite3_finalize(stmt);
      throw DataBaseError(userText ? "The filter must form one read-only query"
                                   : "Only one statement can be run at a time");
    }
    return stmt;
  }

  // A prepared INSERT and the values bound to its parameters. SQLite keeps a parameter's
  // value from run to run, so a value equal to the one bound is not bound again: a number, a
  // NULL or a lasting one-character text (Booleans among them), whose storage never moves.
  // Other texts are always bound anew: the memory the earlier one viewed may hold another
  // text by now.
  struct Statement {
    sqlite3_stmt* stmt = nullptr;
    std::vector<RowValue> bound;  // parameter n at n - 1; a fresh statement's are all NULL
  };
  // Rows of one table: the full-column INSERT for one row and for a run of rows, prepared
  // on first use on the open file, and the rows waiting for the next run.
  struct InsertTarget {
    std::string table;
    std::vector<std::string> columns;
    Statement single;
    Statement multi;
    int rowsPerStatement = 1;
    BufferedRows rows;
  };

  static void finalizeTarget(InsertTarget& t) {
    for (Statement* s : {&t.single, &t.multi}) {
      sqlite3_finalize(s->stmt);
      *s = Statement{};
    }
  }

  void dropBufferedRows() {
    for (InsertTarget& t : targets_) t.rows.clear();
  }

  // While rows keep coming SQLite does not checkpoint: copying the WAL into the database
  // file, with its two syncs, happens once when the rows are flushed, not every few MB.
  void beginTransaction() {
    if (inTransaction_) return;
    if (!bulkWriting_) {
      if (!checkpointsDeferred_) sqlite3_exec(db_, kNoAutoCheckpoint, nullptr, nullptr, nullptr);
      bulkWriting_ = true;
    }
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) throw errorOf(db_);
    inTransaction_ = true;
  }

  // The buffered rows are written and committed.
  void commitRows() {
    for (InsertTarget& t : targets_) {
      if (t.rows.rowCount() == 0) continue;
      try {
        writeBufferedRows(t);
      } catch (...) {
        dropBufferedRows();
        throw;
      }
    }
    inTransaction_ = false;
    rowsInTransaction_ = 0;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      DataBaseError error = errorOf(db_, "Writing rows failed");
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw error;
    }
  }

  // The committed rows reach the database file, synced (synchronous=NORMAL syncs every
  // checkpoint), and SQLite checkpoints by itself again.
  // Deferred checkpoints are left to whoever deferred them.
  void endBulkWrite() {
    if (!bulkWriting_) return;
    bulkWriting_ = false;
    if (checkpointsDeferred_) return;
    sqlite3_exec(db_, kAutoCheckpoint, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
  }

  std::string insertSql(const InsertTarget& t, int rows) {
    std::string names;
    std::string marks = "(";
    for (const std::string& c : t.columns) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += sqlIdent(c);
      marks += "?";
    }
    marks += ")";
    std::string sql = "INSERT INTO " + sqlIdent(t.table) + " (" + names + ") VALUES " + marks;
    for (int r = 1; r < rows; ++r) sql += ", " + marks;
    return sql + " ON CONFLICT(\"id\") DO NOTHING";
  }

  Statement prepareStatement(const std::string& sql) {
    Statement s;
    s.stmt = prepare(sql, false);
    s.bound.assign(static_cast<size_t>(sqlite3_bind_parameter_count(s.stmt)), RowValue{});
    return s;
  }

  void prepareTarget(InsertTarget& t) {
    t.single = prepareStatement(insertSql(t, 1));
    const int maxParams = sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const int columns = std::max<int>(1, static_cast<int>(t.columns.size()));
    t.rowsPerStatement = std::min(kMaxRowsPerStatement, maxParams / columns);
    if (t.rowsPerStatement > 1) t.multi = prepareStatement(insertSql(t, t.rowsPerStatement));
  }

  // The buffered rows: a full run through the multi-row statement, fewer one by one.
  void writeBufferedRows(InsertTarget& t) {
    const std::vector<RowValue>& values = t.rows.values();
    const size_t width = t.columns.size();
    try {
      if (t.rows.rowCount() == t.rowsPerStatement && t.multi.stmt) {
        stepRow(t.multi, values.data(), values.size());
      } else {
        for (size_t at = 0; at < values.size(); at += width) stepRow(t.single, values.data() + at, width);
      }
    } catch (...) {
      t.rows.clear();
      throw;
    }
    t.rows.clear();
  }

  // Binds the values from parameter `firstParameter` on and runs the statement.
  void stepRow(Statement& s, const RowValue* values, size_t count, int firstParameter = 1) {
    try {
      bindValues(s, values, count, firstParameter);
      if (sqlite3_step(s.stmt) != SQLITE_DONE) throw errorOf(db_);
    } catch (...) {
      sqlite3_reset(s.stmt);
      throw;
    }
    sqlite3_reset(s.stmt);
  }

  static bool isBound(const RowValue& bound, const RowValue& v) {
    if (bound.kind != v.kind) return false;
    switch (v.kind) {
      case SqlValue::Kind::Null: return true;
      case SqlValue::Kind::Integer: return bound.integer == v.integer;
      case SqlValue::Kind::Float:
        return std::bit_cast<std::uint64_t>(bound.real) == std::bit_cast<std::uint64_t>(v.real);
      case SqlValue::Kind::Text:
        return isLastingText(v.text) && bound.text.data() == v.text.data() && bound.text.size() == v.text.size();
    }
    return false;
  }

  // Every parameter holds its row's value once bound, so no value of an earlier row is left
  // behind; texts need no copy as the statement runs before the values they view change.
  void bindValues(Statement& s, const RowValue* values, size_t count, int firstParameter) {
    RowValue* bound = s.bound.data() + (firstParameter - 1);
    for (size_t i = 0; i < count; ++i) {
      const RowValue& v = values[i];
      if (isBound(bound[i], v)) continue;
      const int at = static_cast<int>(i) + firstParameter;
      int rc = SQLITE_OK;
      switch (v.kind) {
        case SqlValue::Kind::Null: rc = sqlite3_bind_null(s.stmt, at); break;
        case SqlValue::Kind::Integer: rc = sqlite3_bind_int64(s.stmt, at, v.integer); break;
        case SqlValue::Kind::Float: rc = sqlite3_bind_double(s.stmt, at, v.real); break;
        case SqlValue::Kind::Text:
          // A null pointer would bind NULL, not an empty text.
          rc = sqlite3_bind_text(s.stmt, at, v.text.data() ? v.text.data() : "",
                                 static_cast<int>(v.text.size()), SQLITE_STATIC);
          break;
      }
      if (rc != SQLITE_OK) {
        // Unknown now: a text that is not a lasting one is always bound again.
        bound[i] = RowValue{};
        bound[i].kind = SqlValue::Kind::Text;
        throw errorOf(db_);
      }
      bound[i] = v;
    }
  }

  // A snapshot is opened only where it really lies. Through a link (the storage folder, the
  // file or one of its journals) an import would drop and rewrite the tables of whatever
  // database the link points at, which a cloned repository's .code could arrange.
  void refuseSymbolicLinks(const std::string& path) const {
    refuseLinkedFolder();
    for (const char* suffix : kCompanionSuffixes) {
      const std::string file = path + suffix;
      if (isSymbolicLink(file))
        throw DataBaseError("The snapshot file " + file + " is a symbolic link; it is not opened");
    }
  }

  // The file of database `name` at the current stage: the snapshot or the new file beside it.
  std::string filePath(const std::string& name) {
    std::string path = (dir_ / (fileNameOf(name) + kExtension)).string();
    return stage_ == NewSnapshotFile::None ? path : path + kNewFileSuffix;
  }

  void refuseLinkedFolder() const {
    std::string folder = dir_.string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (isSymbolicLink(folder))
      throw DataBaseError("The folder " + folder + " is a symbolic link; no snapshot is opened through it");
  }

  // An existing file whose name matches in another letter case is that database.
  std::string fileNameOf(const std::string& name) {
    std::error_code ec;
    if (fs::exists(dir_ / (name + kExtension), ec)) return name;
    for (const std::string& n : databaseNames())
      if (text::equalsIgnoreCase(n, name)) return n;
    return name;
  }

  void closeFile() {
    if (db_ && inTransaction_) {
      // Closing is no place to report errors; DataBase flushes and reports before.
      for (InsertTarget& t : targets_) {
        try {
          if (t.rows.rowCount() > 0) writeBufferedRows(t);
        } catch (const DataBaseError&) {
        }
      }
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (db_) endBulkWrite();
    bulkWriting_ = false;
    dropBufferedRows();
    for (InsertTarget& t : targets_) finalizeTarget(t);
    inTransaction_ = false;
    rowsInTransaction_ = 0;
    // Open cursors keep the file alive until they are finished.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    current_.clear();
  }

  fs::path dir_;
  bool connected_ = false;
  sqlite3* db_ = nullptr;
  std::string current_;
  std::vector<InsertTarget> targets_;
  bool inTransaction_ = false;
  bool bulkWriting_ = false;
  bool checkpointsDeferred_ = false;
  int pageCacheMiB_ = 0;
  std::optional<std::int64_t> openingCacheSize_;  // read when the cache is first sized
  int rowsInTransaction_ = 0;
  NewSnapshotFile stage_;
};

}  // namespace

std::unique_ptr<DbBackend> makeSqliteBackend(const DataBaseConfig& config) {
  // Memory statistics take a global mutex on every allocation and nothing reads them. The
  // setting only takes before SQLite's first use; later it is refused, harmlessly.
  static std::once_flag noMemoryStatistics;
  std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  return std::make_unique<SqliteBackend>(config);
}

}  // namespace qm::db
