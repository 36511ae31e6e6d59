#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "db/db_backend.h"
#include "db/mysql_row_session.h"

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
// statement's life: some 40 MB per session for the tables of an import at 4096; 2048 was
// slower.
constexpr size_t kMaxValuesPerStatement = 4096;
// The protocol's limit of parameters in one statement.
constexpr size_t kMaxParameters = 65535;
// Server sessions that write the buffered rows of one connection. The server inserts on all
// of them at once while the caller builds the next rows; three were faster than two.
constexpr size_t kRowSessions = 3;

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

// Rows of one table waiting for their multi-row INSERTs, one buffer per row session. A row
// goes to the session of its id's block, so every session takes a share of every table, and
// the rows of one id always meet in one session in the order they were posted: the first
// one is stored and later ones are ignored, and no session waits for another's lock.
struct InsertBatch {
  std::string table;
  ShapePtr shape;
  std::int64_t idsPerBlock = 1;  // fixed for the batch's life, so an id keeps its session
  BufferedRows rows[kRowSessions];

  size_t sessionOf(const RowValue& id) const {
    if (id.kind != SqlValue::Kind::Integer || id.integer < 0) return 0;
    return static_cast<size_t>((id.integer / idsPerBlock) % static_cast<std::int64_t>(kRowSessions));
  }
};

class MySqlBackend : public DbBackend {
 public:
  explicit MySqlBackend(const DataBaseConfig& config) : config_(config) {}
  ~MySqlBackend() override { disconnect(); }

  SqlDialect dialect() const override { return SqlDialect::MySql; }

  bool connect(std::string& error) override {
    if (mysql_) return true;
    mysql_ = openSession(config_, error);
    return mysql_ != nullptr;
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
    if (mysql_select_db(mysql_, name.c_str()) != 0) throw lastError();
    current_ = name;
    for (auto& s : sessions_)
      if (s) s->selectDatabase(name);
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
    std::string names;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) names += ", ";
      names += backquoted(columns[i].name);
    }
    std::string head = "INSERT INTO " + backquoted(table) + " (" + names + ") VALUES\n";
    // A tab between fields, a line feed after each row, the backslash as escape: written as
    // themselves, as the session's sql_mode reads no escapes in string literals.
    std::string loadTail = "INTO TABLE " + backquoted(table) +
                           " CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\t' ESCAPED BY '\\' "
                           "LINES TERMINATED BY '\n' (" + names + ")";
    for (size_t i = 0; i < batches_.size(); ++i) {
      InsertBatch& b = batches_[i];
      if (b.table != table) continue;
      if (b.shape->head != head) {
        // Rows buffered for the old column list go out with it.
        for (size_t s = 0; s < kRowSessions; ++s)
          if (b.rows[s].rowCount() > 0) sendRows(b, s);
        b.shape = shapeFor(std::move(head), std::move(loadTail), columns.size());
      }
      return static_cast<int>(i);
    }
    InsertBatch batch;
    batch.table = table;
    batch.shape = shapeFor(std::move(head), std::move(loadTail), columns.size());
    batch.idsPerBlock = batch.shape->rowsPerStatement;
    batches_.push_back(std::move(batch));
    return static_cast<int>(batches_.size() - 1);
  }

  void bufferInsert(int target, const std::vector<RowValue>& row) override {
    requireConnection();
    if (aborted_.load()) settle();
    InsertBatch& batch = batches_.at(static_cast<size_t>(target));
    if (row.size() != batch.shape->columnCount)
      throw DataBaseError("Row of " + std::to_string(row.size()) + " values for " +
                          std::to_string(batch.shape->columnCount) + " columns of " + batch.table);
    const size_t session = row.empty() ? 0 : batch.sessionOf(row[0]);
    BufferedRows& buffer = batch.rows[session];
    buffer.add(withFloatsAsText(row));
    const int rows = buffer.rowCount();
    if (rows >= batch.shape->rowsPerStatement) {
      sendRows(batch, session);
    } else if (buffer.textBytes() >= kMaxBatchBytes) {
      // Long texts: later statements of the table take as many rows as fitted now.
      sendRows(batch, session);
      auto fitted = std::make_shared<InsertShape>(*batch.shape);
      fitted->rowsPerStatement = rows;
      batch.shape = std::move(fitted);
    }
  }

  void flushInserts() override {
    if (!aborted_.load())
      for (InsertBatch& b : batches_)
        for (size_t s = 0; s < kRowSessions; ++s)
          if (b.rows[s].rowCount() > 0) sendRows(b, s);
    settle();
  }

  // Rows handed to the sessions count as buffered until a flush has committed them: other
  // connections do not see them before.
  bool hasBufferedRows() const override {
    if (sent_) return true;
    for (const InsertBatch& b : batches_)
      for (const BufferedRows& rows : b.rows)
        if (rows.rowCount() > 0) return true;
    return false;
  }

  void forgetInsertStatement(const std::string& table) override {
    for (InsertBatch& b : batches_)
      if (b.table == table) b.shape = std::make_shared<InsertShape>(*b.shape);
  }

 private:
  static ShapePtr shapeFor(std::string head, std::string loadTail, size_t columnCount) {
    auto shape = std::make_shared<InsertShape>();
    shape->head = std::move(head);
    shape->loadTail = std::move(loadTail);
    shape->columnCount = columnCount;
    const size_t rows = std::min(kMaxValuesPerStatement, kMaxParameters) / std::max<size_t>(1, columnCount);
    shape->rowsPerStatement = static_cast<int>(std::max<size_t>(1, rows));
    return shape;
  }

  void requireConnection() const {
    if (!mysql_) throw DataBaseError("Not connected to the database server", CR_SERVER_GONE_ERROR);
  }

  void closeHandle() {
    // The first session writes on this connection: it ends before the connection closes.
    for (auto& s : sessions_) s.reset();
    aborted_.store(false);
    sent_ = false;
    if (mysql_) mysql_close(mysql_);
    mysql_ = nullptr;
    current_.clear();
  }

  DataBaseError errorOf(unsigned code, const std::string& message) {
    DataBaseError error(message, static_cast<int>(code), code == kErrorDuplicateEntry);
    // A lost server leaves the handle unusable; the next operation connects anew.
    if (isLostConnection(code)) disconnect();
    return error;
  }

  DataBaseError lastError() { return errorOf(mysql_errno(mysql_), mysql_error(mysql_)); }

  void run(const std::string& sql) {
    requireConnection();
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) throw lastError();
  }

  // Insert targets stay; their handles are held by the connection's record layouts.
  void dropBufferedRows() {
    for (InsertBatch& b : batches_)
      for (BufferedRows& rows : b.rows) rows.clear();
  }

  RowSession& session(size_t index) {
    auto& s = sessions_[index];
    if (!s) s = std::make_unique<RowSession>(config_, index == 0 ? mysql_ : nullptr, current_, aborted_);
    return *s;
  }

  void sendRows(InsertBatch& batch, size_t index) {
    requireConnection();
    RowSession& s = session(index);
    BufferedRows rows = s.spareRows();
    std::swap(rows, batch.rows[index]);
    s.send(static_cast<size_t>(&batch - batches_.data()), batch.shape, std::move(rows));
    sent_ = true;
  }

  // Lets every session write and commit what it was given. A failure drops the rows of
  // every table, as rows that follow could depend on them, and reaches the caller.
  void settle() {
    std::optional<SessionFailure> failure;
    for (auto& s : sessions_)
      if (s) {
        auto f = s->finish();
        if (f && !failure) failure = std::move(f);
      }
    sent_ = false;
    aborted_.store(false);
    if (!failure) return;
    dropBufferedRows();
    throw errorOf(failure->code, failure->message);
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
  // Set by a session that failed: the others skip what they were given.
  std::atomic<bool> aborted_{false};
  bool sent_ = false;  // rows were handed over since the last settle
  std::unique_ptr<RowSession> sessions_[kRowSessions];
  std::vector<RowValue> floatRow_;
  std::vector<std::string> floatTexts_;
};

}  // namespace

std::unique_ptr<DbBackend> makeMySqlBackend(const DataBaseConfig& config) {
  return std::make_unique<MySqlBackend>(config);
}

}  // namespace qm::db
