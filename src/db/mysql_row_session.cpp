#include "db/mysql_row_session.h"

#include <errmsg.h>

#include <charconv>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "db/mysql_local_infile.h"

namespace qm::db {

namespace {

constexpr unsigned kErrorConnectionKilled = 1927;
constexpr unsigned kErrorDuplicateEntry = 1062;

// The server takes no LOAD DATA LOCAL: its local_infile is off (MariaDB, then older and newer
// MySQL servers).
bool isLocalInfileRefusal(unsigned code) { return code == 4166 || code == 1148 || code == 3948; }
// Rows of the statements that queue up for a session share one transaction, so a server that
// syncs its log on every commit does that less often; the transaction ends when the session
// has nothing more to write, at every flush and after this many bytes.
constexpr size_t kMaxTransactionBytes = 16 << 20;
// Statements waiting per row session before the caller waits; bounds memory.
constexpr size_t kQueuedStatements = 2;

// Strict, without ANSI_QUOTES, and with backslashes as plain characters, so that doubling
// single quotes is complete escaping.
constexpr const char* kSessionSqlMode =
    "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
    "NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'";

}  // namespace

bool isLostConnection(unsigned code) {
  return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == kErrorConnectionKilled;
}

MYSQL* openSession(const DataBaseConfig& config, std::string& error) {
  MYSQL* mysql = mysql_init(nullptr);
  if (!mysql) {
    error = "Out of memory";
    return nullptr;
  }
  unsigned int timeout = 10;
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  my_bool reconnect = 0;
  mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  // Row sessions may load their rows as LOAD DATA LOCAL files served from memory. A server
  // may ask any connection that can for a file at any time, so every one refuses until a
  // session offers rows, and then serves only those.
  unsigned int localInfile = 1;
  mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
  LocalInfile::refuseAll(mysql);
  // No CLIENT_MULTI_STATEMENTS: one text is one statement.
  if (!mysql_real_connect(mysql, config.host.c_str(), config.userName.c_str(), config.password.c_str(),
                          nullptr, static_cast<unsigned>(config.port), nullptr, 0) ||
      mysql_query(mysql, kSessionSqlMode) != 0) {
    error = mysql_error(mysql);
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

// The session's thread and connection; the header keeps them out of sight.
class RowSession::Worker {
 public:
  Worker(const DataBaseConfig& config, MYSQL* shared, std::string database, std::atomic<bool>& aborted)
      : config_(config), mysql_(shared), shared_(shared != nullptr), database_(std::move(database)),
        aborted_(aborted), arraysRefused_(config.serverRowLoad != ServerRowLoad::Arrays),
        loadsRows_(config.serverRowLoad == ServerRowLoad::Files), thread_([this] { work(); }) {}

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
    closeStatements();
    // The caller's connection outlives the rows it was lent for.
    if (shared_ && mysql_) LocalInfile::refuseAll(mysql_);
    if (!shared_ && mysql_) mysql_close(mysql_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void send(size_t target, ShapePtr shape, BufferedRows&& rows) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return jobs_.size() < kQueuedStatements || aborted_.load(); });
    jobs_.push_back(Job{target, std::move(shape), std::move(rows), false});
    lock.unlock();
    wake_.notify_one();
  }

  BufferedRows spareRows() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    BufferedRows rows = std::move(spare_.back());
    spare_.pop_back();
    return rows;
  }

  std::optional<SessionFailure> finish() {
    std::unique_lock lock(mutex_);
    jobs_.push_back(Job{0, nullptr, {}, true});
    wake_.notify_one();
    done_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    std::optional<SessionFailure> failure = std::move(failure_);
    failure_.reset();
    return failure;
  }

  void selectDatabase(const std::string& name) {
    database_ = name;
    databaseChanged_ = true;
  }

 private:
  struct Job {
    size_t target;
    ShapePtr shape;
    BufferedRows rows;
    bool commit;
  };
  struct Prepared {
    ShapePtr shape;
    MYSQL_STMT* statement = nullptr;
  };

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
      }
      run(job);
      {
        std::lock_guard lock(mutex_);
        busy_ = false;
        if (!job.commit) {
          job.rows.clear();
          spare_.push_back(std::move(job.rows));
        }
      }
      done_.notify_all();
    }
  }

  void run(Job& job) {
    try {
      if (job.commit) {
        commit();
        return;
      }
      if (aborted_.load()) return;
      if (!ready()) return;
      if (!inTransaction_) {
        if (!query("START TRANSACTION")) return;
        inTransaction_ = true;
      }
      if (!(loadsRows_ ? loadRows(job) : executeRows(job))) {
        // The statements before the failed one stay written, as they would one by one.
        commit();
        return;
      }
      transactionBytes_ += job.rows.textBytes() + 8 * job.rows.values().size();
      // A session never waits with its transaction open: another connection's DDL on a
      // table it wrote would wait for it, and new rows for that table behind the DDL,
      // while the caller waits for those rows to go out.
      if (transactionBytes_ >= kMaxTransactionBytes || !hasQueuedJobs()) commit();
    } catch (const std::exception& e) {
      fail(0, e.what());
    }
  }

  bool hasQueuedJobs() {
    std::lock_guard lock(mutex_);
    return !jobs_.empty();
  }

  // Connected, with the database selected; false after recording why not.
  bool ready() {
    if (!mysql_) {
      std::string error;
      mysql_ = openSession(config_, error);
      if (!mysql_) {
        fail(CR_SERVER_GONE_ERROR, error);
        return false;
      }
      databaseChanged_ = true;
    }
    if (databaseChanged_) {
      // Prepared inserts name their tables without a database.
      closeStatements();
      if (!shared_ && !database_.empty() && mysql_select_db(mysql_, database_.c_str()) != 0) {
        fail(mysql_errno(mysql_), mysql_error(mysql_));
        return false;
      }
      databaseChanged_ = false;
    }
    return true;
  }

  void commit() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    transactionBytes_ = 0;
    query("COMMIT");
  }

  bool query(const char* sql) {
    if (mysql_real_query(mysql_, sql, std::char_traits<char>::length(sql)) == 0) return true;
    fail(mysql_errno(mysql_), mysql_error(mysql_));
    return false;
  }

  void fail(unsigned code, std::string message) {
    if (isLostConnection(code)) {
      // Nothing more can be written; the caller drops the connection.
      inTransaction_ = false;
      if (!shared_ && mysql_) {
        closeStatements();
        mysql_close(mysql_);
        mysql_ = nullptr;
      }
    }
    aborted_.store(true);
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = SessionFailure{code, std::move(message)};
  }

  // The rows as a file the server loads, served from memory under a name of this statement's
  // own. With LOCAL the server ignores rows that fail, as it does duplicate keys: the
  // warnings tell, and any but a duplicate key fails the statement.
  bool loadRows(Job& job) {
    loadText_.clear();
    const std::vector<RowValue>& values = job.rows.values();
    const size_t width = std::max<size_t>(1, job.shape->columnCount);
    for (size_t i = 0; i < values.size(); ++i) {
      appendLoadValue(loadText_, values[i]);
      loadText_ += (i + 1) % width == 0 ? '\n' : '\t';
    }
    // What the server stored of a statement that warns is taken back to here.
    if (!query("SAVEPOINT qm_rows")) return false;
    LocalInfile::install(mysql_, infile_);
    const std::string& name = infile_.offer(loadText_);
    std::string sql = "LOAD DATA LOCAL INFILE '" + name + "' " + job.shape->loadTail;
    const bool ok = mysql_real_query(mysql_, sql.data(), sql.size()) == 0;
    infile_.withdraw();
    if (!ok) {
      const unsigned code = mysql_errno(mysql_);
      if (!isLocalInfileRefusal(code)) {
        fail(code, mysql_error(mysql_));
        return false;
      }
      // The server takes no files: this session inserts from now on.
      loadsRows_ = false;
      return executeRows(job);
    }
    if (mysql_warning_count(mysql_) == 0 || checkLoadWarnings()) return true;
    mysql_real_query(mysql_, "ROLLBACK TO SAVEPOINT qm_rows", 29);
    return false;
  }

  // False after recording the first warning that is not a duplicate key.
  bool checkLoadWarnings() {
    if (mysql_real_query(mysql_, "SHOW WARNINGS", 13) != 0) {
      fail(mysql_errno(mysql_), mysql_error(mysql_));
      return false;
    }
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (!result) {
      fail(mysql_errno(mysql_), mysql_error(mysql_));
      return false;
    }
    std::optional<SessionFailure> refused;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      const unsigned code = row[1] ? static_cast<unsigned>(std::strtoul(row[1], nullptr, 10)) : 0;
      if (code == kErrorDuplicateEntry) continue;
      refused = SessionFailure{code, row[2] ? row[2] : "Loading rows failed"};
      break;
    }
    mysql_free_result(result);
    if (!refused) return true;
    fail(refused->code, std::move(refused->message));
    return false;
  }

  // A value as LOAD DATA reads it with the backslash as escape: \N is NULL, and a
  // backslash, tab, line feed or NUL inside a text is escaped.
  static void appendLoadValue(std::string& out, const RowValue& v) {
    switch (v.kind) {
      case SqlValue::Kind::Null: out += "\\N"; return;
      case SqlValue::Kind::Integer: {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v.integer);
        out.append(digits, end);
        return;
      }
      case SqlValue::Kind::Float: out += formatSqlFloat(v.real); return;
      case SqlValue::Kind::Text:
        for (char c : v.text) {
          switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
          }
        }
        return;
    }
  }

  // The table's statement when the row count is its shape's own, else one prepared for this
  // use only (the last rows before a flush). A MariaDB server takes the rows as arrays of
  // values for a one-row insert instead, which it executes for each row without the
  // thousands of parameters of a multi-row statement.
  bool executeRows(Job& job) {
    if (!arraysRefused_) {
      if (std::optional<bool> written = executeRowsInBulk(job)) return *written;
    }
    if (prepared_.size() <= job.target) prepared_.resize(job.target + 1);
    Prepared& cached = prepared_[job.target];
    if (cached.shape != job.shape) {
      if (cached.statement) mysql_stmt_close(cached.statement);
      cached = Prepared{job.shape, nullptr};
    }
    const int rows = job.rows.rowCount();
    const bool reusable = rows == job.shape->rowsPerStatement;
    MYSQL_STMT* statement = reusable ? cached.statement : nullptr;
    if (!statement) {
      statement = prepareInsert(*job.shape, rows);
      if (!statement) return false;
      if (reusable) cached.statement = statement;
    }
    bindValues(job.rows.values());
    const bool ok = mysql_stmt_bind_param(statement, binds_.data()) == 0 && mysql_stmt_execute(statement) == 0;
    if (!ok) fail(mysql_stmt_errno(statement), mysql_stmt_error(statement));
    if (!reusable) mysql_stmt_close(statement);
    return ok;
  }

  // True or false as the rows were written or not; nothing when the server takes no arrays.
  std::optional<bool> executeRowsInBulk(Job& job) {
    if (!serverTakesArrays()) {
      arraysRefused_ = true;
      return std::nullopt;
    }
    if (bulkPrepared_.size() <= job.target) bulkPrepared_.resize(job.target + 1);
    Prepared& cached = bulkPrepared_[job.target];
    if (cached.shape != job.shape || !cached.statement) {
      if (cached.statement) mysql_stmt_close(cached.statement);
      cached = Prepared{job.shape, prepareInsert(*job.shape, 1)};
      if (!cached.statement) return false;
    }
    bindColumns(job.rows.values(), job.shape->columnCount);
    unsigned int rows = static_cast<unsigned int>(job.rows.rowCount());
    const bool ok = mysql_stmt_attr_set(cached.statement, STMT_ATTR_ARRAY_SIZE, &rows) == 0 &&
                    mysql_stmt_bind_param(cached.statement, binds_.data()) == 0 &&
                    mysql_stmt_execute(cached.statement) == 0;
    if (!ok) fail(mysql_stmt_errno(cached.statement), mysql_stmt_error(cached.statement));
    return ok;
  }

  // MariaDB servers execute a statement for arrays of parameters; MySQL servers do not.
  bool serverTakesArrays() const {
    unsigned long capabilities = 0, extended = 0;
    mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    mariadb_get_infov(mysql_, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
    return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
  }

  MYSQL_STMT* prepareInsert(const InsertShape& shape, int rows) {
    std::string tuple = "(";
    for (size_t c = 0; c < shape.columnCount; ++c) tuple += c ? ", ?" : "?";
    tuple += ')';
    std::string sql = shape.head;
    sql.reserve(sql.size() + static_cast<size_t>(rows) * (tuple.size() + 2) + 40);
    for (int r = 0; r < rows; ++r) {
      if (r) sql += ",\n";
      sql += tuple;
    }
    sql += "\nON DUPLICATE KEY UPDATE id=id";
    MYSQL_STMT* statement = mysql_stmt_init(mysql_);
    if (!statement) {
      fail(CR_OUT_OF_MEMORY, "Out of memory");
      return nullptr;
    }
    if (mysql_stmt_prepare(statement, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      fail(mysql_stmt_errno(statement), mysql_stmt_error(statement));
      mysql_stmt_close(statement);
      return nullptr;
    }
    return statement;
  }

  // The values as parameters pointing into the buffer. Every field the library reads is
  // set, so the array is reused without clearing.
  void bindValues(const std::vector<RowValue>& values) {
    static char empty = 0;
    if (binds_.size() < values.size()) binds_.resize(values.size(), MYSQL_BIND{});
    for (size_t i = 0; i < values.size(); ++i) {
      const RowValue& v = values[i];
      MYSQL_BIND& bind = binds_[i];
      switch (v.kind) {
        case SqlValue::Kind::Null:
          bind.buffer_type = MYSQL_TYPE_NULL;
          bind.buffer = nullptr;
          bind.buffer_length = 0;
          break;
        case SqlValue::Kind::Integer:
          bind.buffer_type = MYSQL_TYPE_LONGLONG;
          bind.buffer = const_cast<std::int64_t*>(&v.integer);
          bind.buffer_length = sizeof v.integer;
          break;
        case SqlValue::Kind::Float:  // buffered as text
        case SqlValue::Kind::Text:
          bind.buffer_type = MYSQL_TYPE_STRING;
          // The library takes a null buffer for NULL.
          bind.buffer = v.text.empty() ? &empty : const_cast<char*>(v.text.data());
          bind.buffer_length = static_cast<unsigned long>(v.text.size());
          break;
      }
    }
  }

  // The rows, `width` values each, as one array per column: integers where the column has
  // only integers and NULLs, else texts (integers written out), NULLs marked apart.
  void bindColumns(const std::vector<RowValue>& values, size_t width) {
    static char empty = 0;
    const size_t rows = width ? values.size() / width : 0;
    if (columns_.size() < width) columns_.resize(width);
    binds_.assign(width, MYSQL_BIND{});
    for (size_t c = 0; c < width; ++c) {
      BulkColumn& column = columns_[c];
      column.indicators.assign(rows, STMT_INDICATOR_NONE);
      bool texts = false;
      for (size_t r = 0; r < rows && !texts; ++r) {
        const SqlValue::Kind kind = values[r * width + c].kind;
        texts = kind == SqlValue::Kind::Text || kind == SqlValue::Kind::Float;
      }
      MYSQL_BIND& bind = binds_[c];
      bind.u.indicator = column.indicators.data();
      if (!texts) {
        column.integers.resize(rows);
        for (size_t r = 0; r < rows; ++r) {
          const RowValue& v = values[r * width + c];
          column.integers[r] = v.kind == SqlValue::Kind::Integer ? v.integer : 0;
          if (v.kind == SqlValue::Kind::Null) column.indicators[r] = STMT_INDICATOR_NULL;
        }
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = column.integers.data();
        continue;
      }
      column.texts.resize(rows);
      column.lengths.resize(rows);
      column.digits.resize(rows * kIntegerDigits);
      for (size_t r = 0; r < rows; ++r) {
        const RowValue& v = values[r * width + c];
        switch (v.kind) {
          case SqlValue::Kind::Null:
            column.indicators[r] = STMT_INDICATOR_NULL;
            column.texts[r] = &empty;
            column.lengths[r] = 0;
            break;
          case SqlValue::Kind::Integer: {
            char* digits = column.digits.data() + r * kIntegerDigits;
            auto [end, ec] = std::to_chars(digits, digits + kIntegerDigits, v.integer);
            column.texts[r] = digits;
            column.lengths[r] = static_cast<unsigned long>(end - digits);
            break;
          }
          case SqlValue::Kind::Float:  // buffered as text
          case SqlValue::Kind::Text:
            column.texts[r] = v.text.empty() ? &empty : const_cast<char*>(v.text.data());
            column.lengths[r] = static_cast<unsigned long>(v.text.size());
            break;
        }
      }
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = column.texts.data();
      bind.length = column.lengths.data();
    }
  }

  void closeStatements() {
    for (auto* statements : {&prepared_, &bulkPrepared_}) {
      for (Prepared& p : *statements)
        if (p.statement) mysql_stmt_close(p.statement);
      statements->clear();
    }
  }

  const DataBaseConfig& config_;
  MYSQL* mysql_;
  const bool shared_;
  std::string database_;
  bool databaseChanged_ = false;
  std::atomic<bool>& aborted_;
  bool inTransaction_ = false;
  size_t transactionBytes_ = 0;
  std::vector<Prepared> prepared_;  // by insert target
  std::vector<MYSQL_BIND> binds_;
  // One-row inserts executed with arrays of rows, by insert target, and the arrays.
  struct BulkColumn {
    std::vector<long long> integers;
    std::vector<char*> texts;
    std::vector<unsigned long> lengths;
    std::vector<char> indicators;
    std::vector<char> digits;  // integers of a text column, written out
  };
  static constexpr size_t kIntegerDigits = 24;
  bool arraysRefused_;  // not asked for, or the server takes none: multi-row inserts
  std::vector<Prepared> bulkPrepared_;
  std::vector<BulkColumn> columns_;
  bool loadsRows_;  // as the config asks, until the server refuses LOAD DATA LOCAL
  LocalInfile infile_;
  std::string loadText_;

  std::mutex mutex_;
  std::condition_variable wake_;  // a job waits, or the session is to end
  std::condition_variable done_;  // a job was taken or written
  std::deque<Job> jobs_;
  std::vector<BufferedRows> spare_;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<SessionFailure> failure_;
  std::thread thread_;  // last: starts when everything above is ready
};

RowSession::RowSession(const DataBaseConfig& config, MYSQL* shared, std::string database,
                       std::atomic<bool>& aborted)
    : worker_(std::make_unique<Worker>(config, shared, std::move(database), aborted)) {}

RowSession::~RowSession() = default;

void RowSession::send(size_t target, ShapePtr shape, BufferedRows&& rows) {
  worker_->send(target, std::move(shape), std::move(rows));
}

BufferedRows RowSession::spareRows() { return worker_->spareRows(); }

std::optional<SessionFailure> RowSession::finish() { return worker_->finish(); }

void RowSession::selectDatabase(const std::string& name) { worker_->selectDatabase(name); }

}  // namespace qm::db
