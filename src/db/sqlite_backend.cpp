#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "db/db_backend.h"
#include "support/text.h"

namespace qm::db {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".sqlite";
// Rows written inside one transaction before it is committed.
constexpr int kRowsPerTransaction = 50000;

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

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool done_ = false;
};

// The embedded store: database N is the file "<storage folder>/N.sqlite".
class SqliteBackend : public DbBackend {
 public:
  explicit SqliteBackend(const DataBaseConfig& config) : dir_(config.storageDir) {}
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
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      DataBaseError error = db ? errorOf(db, path) : DataBaseError("Cannot create " + path);
      sqlite3_close_v2(db);
      throw error;
    }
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
    std::string path = (dir_ / (fileNameOf(name) + kExtension)).string();
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw DataBaseError("Unknown database '" + name + "'", rc);
    }
    current_ = name;
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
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

  void bufferInsert(const std::string& table, const std::vector<FieldDef>& columns,
                    const std::vector<SqlValue>& row) override {
    requireFile();
    if (!inTransaction_) {
      if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) throw errorOf(db_);
      inTransaction_ = true;
    }
    sqlite3_stmt* stmt = insertStatement(table, columns);
    try {
      bindAll(db_, stmt, row);
      if (sqlite3_step(stmt) != SQLITE_DONE) throw errorOf(db_);
    } catch (...) {
      sqlite3_reset(stmt);
      throw;
    }
    sqlite3_reset(stmt);
    if (++rowsInTransaction_ >= kRowsPerTransaction) flushInserts();
  }

  void flushInserts() override {
    if (!inTransaction_) return;
    inTransaction_ = false;
    rowsInTransaction_ = 0;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      DataBaseError error = errorOf(db_, "Writing rows failed");
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw error;
    }
  }

  bool hasBufferedRows() const override { return inTransaction_; }

  void forgetInsertStatement(const std::string& table) override {
    auto it = inserts_.find(table);
    if (it == inserts_.end()) return;
    sqlite3_finalize(it->second);
    inserts_.erase(it);
  }

 private:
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

  sqlite3_stmt* insertStatement(const std::string& table, const std::vector<FieldDef>& columns) {
    auto it = inserts_.find(table);
    if (it != inserts_.end()) return it->second;
    std::string names;
    std::string marks;
    for (const FieldDef& c : columns) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += sqlIdent(c.name);
      marks += "?";
    }
    std::string sql = "INSERT INTO " + sqlIdent(table) + " (" + names + ") VALUES (" + marks +
                      ") ON CONFLICT(\"id\") DO NOTHING";
    sqlite3_stmt* stmt = prepare(sql, false);
    inserts_.emplace(table, stmt);
    return stmt;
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
    for (auto& [table, stmt] : inserts_) sqlite3_finalize(stmt);
    inserts_.clear();
    if (db_ && inTransaction_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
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
  std::map<std::string, sqlite3_stmt*> inserts_;
  bool inTransaction_ = false;
  int rowsInTransaction_ = 0;
};

}  // namespace

std::unique_ptr<DbBackend> makeSqliteBackend(const DataBaseConfig& config) {
  return std::make_unique<SqliteBackend>(config);
}

}  // namespace qm::db
