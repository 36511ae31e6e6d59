#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "db/db_backend.h"

namespace qm::db {

namespace {

constexpr unsigned kErrorDuplicateEntry = 1062;
constexpr unsigned kBinaryCharset = 63;
// Bytes per character of the utf8mb4 results; the server reports column lengths in bytes.
constexpr unsigned kUtf8Mb4MaxBytes = 4;
// A multi-row insert is sent once its texts reach this size, well below max_allowed_packet
// (16 MB by default).
constexpr size_t kMaxBatchBytes = 1 << 20;
// Values per prepared statement: the server keeps one parameter object per value for the
// statement's life, so this bounds its memory per table and connection.
constexpr size_t kMaxValuesPerStatement = 8192;
// The protocol's limit of parameters in one statement.
constexpr size_t kMaxParameters = 65535;
// Rows of many statements share one transaction, so a server that syncs its log on every
// commit does that rarely; the transaction ends at every flush and after this many bytes.
constexpr size_t kMaxTransactionBytes = 16 << 20;

// Strict, without ANSI_QUOTES, and with backslashes as plain characters, so that doubling
// single quotes is complete escaping.
constexpr const char* kSessionSqlMode =
    "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
    "NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'";

std::string backquoted(std::string_view name) {
  std::string out = "`";
  for (char c : name) {
    if (c == '`') out += '`';
    out += c;
  }
  return out + "`";
}

std::int64_t parseInteger(std::string_view s) {
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc()) return v;
  // Unsigned values beyond the signed range and decimals still read as a number.
  return static_cast<std::int64_t>(std::strtod(std::string(s).c_str(), nullptr));
}

FieldDef fieldDefOf(const MYSQL_FIELD& f) {
  FieldDef def{f.name ? f.name : "", FieldType::Memo, 0};
  unsigned bytesPerChar = f.charsetnr == kBinaryCharset ? 1 : kUtf8Mb4MaxBytes;
  int chars = static_cast<int>(f.length / bytesPerChar);
  switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: def.type = FieldType::Integer; break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: def.type = FieldType::Float; break;
    case MYSQL_TYPE_STRING:
      def.type = chars == 1 ? FieldType::Boolean : FieldType::String;
      def.size = chars;
      break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
      def.type = FieldType::String;
      def.size = chars;
      break;
    default: break;
  }
  return def;
}

class MySqlCursor : public RowCursor {
 public:
  explicit MySqlCursor(MYSQL_RES* result) : result_(result) {
    if (result_) {
      fields_ = mysql_fetch_fields(result_);
      count_ = static_cast<int>(mysql_num_fields(result_));
    }
  }
  ~MySqlCursor() override {
    if (result_) mysql_free_result(result_);
  }

  bool next() override {
    if (!result_) return false;
    row_ = mysql_fetch_row(result_);
    lengths_ = row_ ? mysql_fetch_lengths(result_) : nullptr;
    return row_ != nullptr;
  }
  int columnCount() const override { return count_; }
  std::string columnName(int c) const override { return fields_[c].name ? fields_[c].name : ""; }
  FieldDef columnDef(int c) const override { return fieldDefOf(fields_[c]); }
  bool isNull(int c) const override { return !row_ || !row_[c]; }
  std::string_view text(int c) const override {
    if (isNull(c)) return {};
    return {row_[c], lengths_[c]};
  }
  std::int64_t integer(int c) const override { return isNull(c) ? 0 : parseInteger(text(c)); }
  double real(int c) const override {
    return isNull(c) ? 0 : std::strtod(std::string(text(c)).c_str(), nullptr);
  }

 private:
  MYSQL_RES* result_;
  MYSQL_FIELD* fields_ = nullptr;
  int count_ = 0;
  MYSQL_ROW row_ = nullptr;
  unsigned long* lengths_ = nullptr;
};

// Rows of one table waiting for their multi-row INSERT. The statement is prepared once per
// connection for a fixed number of rows and executed with the values bound in the binary
// protocol: the server then neither parses nor converts literals, which was most of its work
// per row.
struct InsertBatch {
  std::string table;
  std::string head;  // "INSERT INTO `t` (columns) VALUES\n"
  size_t columnCount = 0;
  int rowsPerStatement = 0;
  MYSQL_STMT* statement = nullptr;  // prepared for rowsPerStatement rows, or not yet
  BufferedRows rows;
};

class MySqlBackend : public DbBackend {
 public:
  explicit MySqlBackend(const DataBaseConfig& config) : config_(config) {}
  ~MySqlBackend() override { disconnect(); }

  SqlDialect dialect() const override { return SqlDialect::MySql; }

  bool connect(std::string& error) override {
    if (mysql_) return true;
    mysql_ = mysql_init(nullptr);
    if (!mysql_) {
      error = "Out of memory";
      return false;
    }
    unsigned int timeout = 10;
    mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    my_bool reconnect = 0;
    mysql_optionsv(mysql_, MYSQL_OPT_RECONNECT, &reconnect);
    // No CLIENT_MULTI_STATEMENTS: one text is one statement.
    if (!mysql_real_connect(mysql_, config_.host.c_str(), config_.userName.c_str(),
                            config_.password.c_str(), nullptr,
                            static_cast<unsigned>(config_.port), nullptr, 0)) {
      error = mysql_error(mysql_);
      closeHandle();
      return false;
    }
    if (mysql_query(mysql_, kSessionSqlMode) != 0) {
      error = mysql_error(mysql_);
      closeHandle();
      return false;
    }
    return true;
  }

  void disconnect() override {
    dropBufferedRows();
    closeHandle();
  }
  bool isConnected() const override { return mysql_ != nullptr; }

  std::vector<std::string> databaseNames() override {
    std::vector<std::string> names;
    auto cursor = query("SHOW DATABASES", {}, false);
    while (cursor->next()) names.emplace_back(cursor->text(0));
    return names;
  }

  void createDatabase(const std::string& name) override {
    execute("CREATE DATABASE " + backquoted(name) + " CHARACTER SET utf8mb4", {});
  }

  void selectDatabase(const std::string& name) override {
    requireConnection();
    if (name.empty() || name == current_) return;
    flushInserts();
    // Prepared inserts name their tables without a database.
    closeStatements();
    if (mysql_select_db(mysql_, name.c_str()) != 0) throw lastError();
    current_ = name;
  }

  std::vector<std::string> tableNames() override {
    std::vector<std::string> names;
    auto cursor = query("SHOW TABLES", {}, false);
    while (cursor->next()) names.emplace_back(cursor->text(0));
    return names;
  }

  std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
    std::string text = withParams(sql, params);
    flushInserts();
    run(text);
    if (MYSQL_RES* result = mysql_store_result(mysql_)) mysql_free_result(result);
    my_ulonglong affected = mysql_affected_rows(mysql_);
    return affected == static_cast<my_ulonglong>(-1) ? 0 : static_cast<std::int64_t>(affected);
  }

  std::unique_ptr<RowCursor> query(const std::string& sql, const std::vector<SqlValue>& params,
                                   bool) override {
    std::string text = withParams(sql, params);
    flushInserts();
    run(text);
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (!result && mysql_field_count(mysql_) != 0) throw lastError();
    return std::make_unique<MySqlCursor>(result);
  }

  int insertTarget(const std::string& table, const std::vector<FieldDef>& columns) override {
    std::string head = "INSERT INTO " + backquoted(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) head += ", ";
      head += backquoted(columns[i].name);
    }
    head += ") VALUES\n";
    for (size_t i = 0; i < batches_.size(); ++i) {
      InsertBatch& b = batches_[i];
      if (b.table != table) continue;
      if (b.head != head) {
        // Rows buffered for the old column list go out with it.
        if (b.rows.rowCount() > 0) sendBatch(b);
        closeStatement(b);
        b.head = std::move(head);
        b.columnCount = columns.size();
        b.rowsPerStatement = rowsPerStatementFor(columns.size());
      }
      return static_cast<int>(i);
    }
    InsertBatch batch;
    batch.table = table;
    batch.head = std::move(head);
    batch.columnCount = columns.size();
    batch.rowsPerStatement = rowsPerStatementFor(columns.size());
    batches_.push_back(std::move(batch));
    return static_cast<int>(batches_.size() - 1);
  }

  void bufferInsert(int target, const std::vector<RowValue>& row) override {
    requireConnection();
    InsertBatch& batch = batches_.at(static_cast<size_t>(target));
    if (row.size() != batch.columnCount)
      throw DataBaseError("Row of " + std::to_string(row.size()) + " values for " +
                          std::to_string(batch.columnCount) + " columns of " + batch.table);
    batch.rows.add(withFloatsAsText(row));
    if (batch.rows.rowCount() >= batch.rowsPerStatement) {
      sendBatch(batch);
    } else if (batch.rows.textBytes() >= kMaxBatchBytes) {
      // Long texts: later statements of the table take as many rows as fitted now.
      const int fitted = batch.rows.rowCount();
      sendBatch(batch);
      if (fitted < batch.rowsPerStatement) {
        closeStatement(batch);
        batch.rowsPerStatement = fitted;
      }
    }
  }

  void flushInserts() override {
    for (InsertBatch& b : batches_)
      if (b.rows.rowCount() > 0) sendBatch(b);
    commitRows();
  }

  // Rows sent in a transaction not yet committed count as buffered: other connections do
  // not see them until the next flush.
  bool hasBufferedRows() const override {
    if (inTransaction_) return true;
    for (const InsertBatch& b : batches_)
      if (b.rows.rowCount() > 0) return true;
    return false;
  }

  void forgetInsertStatement(const std::string& table) override {
    for (InsertBatch& b : batches_)
      if (b.table == table) closeStatement(b);
  }

 private:
  static int rowsPerStatementFor(size_t columnCount) {
    const size_t columns = std::max<size_t>(1, columnCount);
    const size_t rows = std::max<size_t>(1, std::min(kMaxValuesPerStatement, kMaxParameters) / columns);
    return static_cast<int>(rows);
  }

  void requireConnection() const {
    if (!mysql_) throw DataBaseError("Not connected to the database server", CR_SERVER_GONE_ERROR);
  }

  void closeHandle() {
    closeStatements();
    if (mysql_) mysql_close(mysql_);
    mysql_ = nullptr;
    current_.clear();
    inTransaction_ = false;
    transactionBytes_ = 0;
  }

  static void closeStatement(InsertBatch& batch) {
    if (batch.statement) mysql_stmt_close(batch.statement);
    batch.statement = nullptr;
  }

  void closeStatements() {
    for (InsertBatch& b : batches_) closeStatement(b);
  }

  DataBaseError errorOf(unsigned code, const char* message) {
    DataBaseError error(message, static_cast<int>(code), code == kErrorDuplicateEntry);
    // A lost server leaves the handle unusable; the next operation connects anew.
    if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST) disconnect();
    return error;
  }

  DataBaseError lastError() { return errorOf(mysql_errno(mysql_), mysql_error(mysql_)); }

  void run(const std::string& sql) {
    requireConnection();
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw lastError();
  }

  // Insert targets stay; their handles are held by the connection's record layouts.
  void dropBufferedRows() {
    for (InsertBatch& b : batches_) b.rows.clear();
  }

  void commitRows() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    transactionBytes_ = 0;
    run("COMMIT");
  }

  // A failure drops the rows of every table: rows that follow could depend on them. The
  // statements before the failed one stay written, as they would without the transaction.
  void sendBatch(InsertBatch& batch) {
    try {
      if (!inTransaction_) {
        run("START TRANSACTION");
        inTransaction_ = true;
      }
      executeRows(batch);
      transactionBytes_ += batch.rows.textBytes() + 8 * batch.rows.values().size();
      batch.rows.clear();
      if (transactionBytes_ >= kMaxTransactionBytes) commitRows();
    } catch (...) {
      dropBufferedRows();
      if (mysql_ && inTransaction_) {
        inTransaction_ = false;
        mysql_real_query(mysql_, "COMMIT", 6);
      }
      throw;
    }
  }

  // The insert of `rows` rows: the table's statement when the count is its own, else one
  // prepared for this use only (the last rows before a flush).
  void executeRows(InsertBatch& batch) {
    requireConnection();
    const int rows = batch.rows.rowCount();
    MYSQL_STMT* statement = rows == batch.rowsPerStatement ? batch.statement : nullptr;
    if (!statement) {
      statement = prepareInsert(batch.head, batch.columnCount, rows);
      if (rows == batch.rowsPerStatement) batch.statement = statement;
    }
    const bool ownsStatement = statement != batch.statement;
    bindValues(batch.rows.values());
    const bool failed = mysql_stmt_bind_param(statement, binds_.data()) != 0 ||
                        mysql_stmt_execute(statement) != 0;
    if (!failed) {
      if (ownsStatement) mysql_stmt_close(statement);
      return;
    }
    const unsigned code = mysql_stmt_errno(statement);
    const std::string message = mysql_stmt_error(statement);
    if (ownsStatement) mysql_stmt_close(statement);
    throw errorOf(code, message.c_str());
  }

  MYSQL_STMT* prepareInsert(const std::string& head, size_t columnCount, int rows) {
    std::string sql = head;
    std::string tuple = "(";
    for (size_t c = 0; c < columnCount; ++c) tuple += c ? ", ?" : "?";
    tuple += ')';
    sql.reserve(head.size() + static_cast<size_t>(rows) * (tuple.size() + 2) + 40);
    for (int r = 0; r < rows; ++r) {
      if (r) sql += ",\n";
      sql += tuple;
    }
    sql += "\nON DUPLICATE KEY UPDATE id=id";
    MYSQL_STMT* statement = mysql_stmt_init(mysql_);
    if (!statement) throw lastError();
    if (mysql_stmt_prepare(statement, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      const unsigned code = mysql_stmt_errno(statement);
      const std::string message = mysql_stmt_error(statement);
      mysql_stmt_close(statement);
      throw errorOf(code, message.c_str());
    }
    return statement;
  }

  // The values of the buffered rows as parameters; they point into the buffer.
  void bindValues(const std::vector<RowValue>& values) {
    static char empty = 0;
    binds_.assign(values.size(), MYSQL_BIND{});
    for (size_t i = 0; i < values.size(); ++i) {
      const RowValue& v = values[i];
      MYSQL_BIND& bind = binds_[i];
      switch (v.kind) {
        case SqlValue::Kind::Null: bind.buffer_type = MYSQL_TYPE_NULL; break;
        case SqlValue::Kind::Integer:
          bind.buffer_type = MYSQL_TYPE_LONGLONG;
          bind.buffer = const_cast<std::int64_t*>(&v.integer);
          break;
        case SqlValue::Kind::Float:  // buffered as text
        case SqlValue::Kind::Text:
          bind.buffer_type = MYSQL_TYPE_STRING;
          bind.buffer = v.text.empty() ? &empty : const_cast<char*>(v.text.data());
          bind.buffer_length = static_cast<unsigned long>(v.text.size());
          break;
      }
    }
  }

  // Floats go as the numeral a text statement would hold, so the server rounds and stores
  // them exactly as it would that literal.
  const std::vector<RowValue>& withFloatsAsText(const std::vector<RowValue>& row) {
    bool hasFloat = false;
    for (const RowValue& v : row) hasFloat = hasFloat || v.kind == SqlValue::Kind::Float;
    if (!hasFloat) return row;
    floatRow_ = row;
    floatTexts_.clear();
    for (const RowValue& v : row)
      if (v.kind == SqlValue::Kind::Float) floatTexts_.push_back(formatSqlFloat(v.real));
    size_t next = 0;
    for (RowValue& v : floatRow_)
      if (v.kind == SqlValue::Kind::Float) {
        v.kind = SqlValue::Kind::Text;
        v.text = floatTexts_[next++];
      }
    return floatRow_;
  }

  void appendText(std::string& out, std::string_view t) {
    const size_t at = out.size();
    out.resize(at + t.size() * 2 + 2);
    out[at] = '\'';
    const unsigned long n = mysql_real_escape_string(mysql_, out.data() + at + 1, t.data(),
                                                     static_cast<unsigned long>(t.size()));
    out.resize(at + 1 + n);
    out += '\'';
  }

  static void appendInteger(std::string& out, std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
  }

  void appendLiteral(std::string& out, const SqlValue& v) {
    switch (v.kind()) {
      case SqlValue::Kind::Null: out += "NULL"; return;
      case SqlValue::Kind::Integer: appendInteger(out, v.asInteger()); return;
      case SqlValue::Kind::Float: out += formatSqlFloat(v.asFloat()); return;
      case SqlValue::Kind::Text: appendText(out, v.asText()); return;
    }
  }

  // Replaces each `?` outside quoted texts and names with the escaped literal of its value.
  std::string withParams(const std::string& sql, const std::vector<SqlValue>& params) {
    requireConnection();
    if (params.empty()) return sql;
    std::string out;
    out.reserve(sql.size() + 32 * params.size());
    size_t next = 0;
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
      char c = sql[i];
      if (quote) {
        out += c;
        if (c == quote) quote = 0;  // a doubled quote re-enters at once, which is the same
        continue;
      }
      if (c == '\'' || c == '"' || c == '`') {
        quote = c;
        out += c;
        continue;
      }
      if (c == '?') {
        if (next >= params.size()) throw DataBaseError("Too few parameters for the statement");
        appendLiteral(out, params[next++]);
        continue;
      }
      out += c;
    }
    if (next != params.size()) throw DataBaseError("Too many parameters for the statement");
    return out;
  }

  DataBaseConfig config_;
  MYSQL* mysql_ = nullptr;
  std::string current_;
  std::vector<InsertBatch> batches_;
  bool inTransaction_ = false;
  size_t transactionBytes_ = 0;
  std::vector<MYSQL_BIND> binds_;
  std::vector<RowValue> floatRow_;
  std::vector<std::string> floatTexts_;
};

}  // namespace

std::unique_ptr<DbBackend> makeMySqlBackend(const DataBaseConfig& config) {
  return std::make_unique<MySqlBackend>(config);
}

}  // namespace qm::db
