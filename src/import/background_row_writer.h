#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/active_record.h"
#include "db/data_base.h"
#include "db/work_aside.h"

namespace qm::db {
class ActiveRecordRepository;
}  // namespace qm::db

namespace qm::import {

// Takes over the inserts that active records post and writes them through connections of
// its own on background threads, so the thread that builds the rows never waits for the
// store. Every row keeps the id and the values it was posted with, so the tables come out
// exactly as if each record had been saved on the caller's connection.
//
// Rows are copied when posted, as values in the column order of the table's columns that the
// caller's connection knows (texts already cut to their columns), so a writer only binds them;
// rows of one table reach the store in the order they were posted. They are handed over in
// batches; at most a few batches wait, which bounds memory. An update (a post in edit state) is written on the caller's connection after
// every earlier row has reached the store. A writer's error is thrown to the caller by the
// next post or by finish().
//
// The caller's connection must not write the tables meanwhile: the writers hold their own
// transactions (SQLite allows one writer at a time, so it gets one writer thread).
class BackgroundRowWriter {
 public:
  // `writers` connections like `source` (same store and database); at least one, and one
  // for the embedded store. At most `queuedBatches` batches of rows (a few thousand rows,
  // about 1 MB each) wait for the writers before a post waits.
  BackgroundRowWriter(db::DataBase& source, int writers, size_t queuedBatches);
  ~BackgroundRowWriter();
  BackgroundRowWriter(const BackgroundRowWriter&) = delete;
  BackgroundRowWriter& operator=(const BackgroundRowWriter&) = delete;

  // While it lives, the records' posts go through the writer; its end (or release()) gives
  // each record its own post handler back, and the rows posted so far are still written.
  // It touches only the records, never the writer, so it is taken like a lock guard from its
  // mutex: after the records and the writer, ending before either.
  class [[nodiscard]] Attachment {
   public:
    Attachment() = default;
    Attachment(Attachment&& other) noexcept : records_(std::move(other.records_)) { other.records_.clear(); }
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() { release(); }
    void release();

   private:
    friend class BackgroundRowWriter;
    std::vector<std::pair<db::ActiveRecord*, db::ActiveRecord::PostHandler>> records_;
  };

  Attachment attach(db::ActiveRecord& record);
  Attachment attach(db::ActiveRecordRepository& repository);

  // Runs a statement after the rows posted so far. Index statements (`mustSucceed` false)
  // swallow their errors as DataBase::execSql does and may run beside later rows of other
  // writers; any other statement throws its error and runs with no row of another writer
  // in flight, so rows posted later see its result.
  void run(const std::string& sql, bool mustSucceed);

  // Writes every row posted so far and waits for the writers. Throws the first error a
  // writer met. Records still attached may post again; their rows start the writers anew.
  void finish();

  int writerCount() const { return writerCount_; }

 private:
  // The texts of a batch in blocks that never move, so values can view them from the moment
  // they are captured; cleared batches keep their blocks.
  class TextArena {
   public:
    std::string_view store(std::string_view text);
    void clear();

   private:
    static constexpr size_t kBlockSize = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_;  // texts longer than a block, one each
    size_t current_ = 0;
    size_t used_ = 0;
  };
  // A table whose rows go to the store as values in column order: its columns as the
  // posting connection knows them.
  struct Table {
    std::string name;
    std::vector<FieldDef> columns;
  };
  using TableRef = std::shared_ptr<const Table>;
  // The rows of one table in a batch, `columns.size()` values each, texts in the arena.
  struct TableRows {
    std::vector<db::RowValue> values;
    size_t rowCount = 0;
  };
  // One field value of a row that goes through a record; a text lies in the arena.
  struct Value {
    std::uint16_t position;
    db::FieldDataType type;
    std::uint32_t textSize;
    union {
      std::int32_t integer;  // also a Boolean, 0 or 1
      double real;
      const char* text;
    };
  };
  struct Row {
    std::uint32_t source;
    std::uint32_t valueBegin, valueEnd;
  };
  using FieldNames = std::shared_ptr<const std::vector<std::string>>;
  struct Batch {
    // By table index; the tables as they were when the batch was handed over.
    std::vector<TableRows> tableRows;
    std::vector<TableRef> tables;
    size_t rowCount = 0;
    TextArena texts;
    // Rows of a table or field without a known column, saved as records, so the store
    // reports them as it would. Each source's field names by position and table name.
    std::vector<Row> rows;
    std::vector<Value> values;
    std::vector<FieldNames> fieldNames;
    std::vector<std::string> tableNames;
    // A statement instead of rows.
    std::string sql;
    bool mustSucceed = false;
  };
  // An attached record, known by its index only: the writer never holds the record.
  struct Source {
    db::ActiveRecord::PostHandler ownHandler;
    std::string tableName;
    FieldNames fieldNames;
    // The table index of its rows (-1: not looked up yet, -2: no known columns), the record
    // field of each column (-1: none) and the record fields without a column, for the
    // record's first `mappedFields` fields.
    int table = -1;
    std::vector<int> fieldOf;
    std::vector<size_t> unmapped;
    size_t mappedFields = 0;
  };

  static std::string_view capturedText(TextArena& texts, std::string_view text);
  void attachTo(db::ActiveRecord& record, Attachment& attachment);
  void post(std::uint32_t source, db::ActiveRecord& record);
  void capture(std::uint32_t source, const db::ActiveRecord& record);
  // The row as values in column order; false when a field with a value has no column.
  bool captureValues(Source& s, const db::ActiveRecord& record);
  void captureFields(std::uint32_t source, const db::ActiveRecord& record);
  int tableOf(const std::string& name);
  void handOver();
  void enqueue(std::unique_ptr<Batch> batch);
  void startWriters();
  // Hands over the open batch, lets the writers write everything and ends them.
  void drain();
  void work(db::DataBase& connection);
  void rethrowFailure();

  db::DataBase& source_;
  int writerCount_;
  size_t queuedBatches_;
  std::vector<Source> sources_;
  std::vector<TableRef> tables_;
  std::unique_ptr<Batch> open_;
  std::vector<db::WorkAside<void>> writers_;

  std::mutex mutex_;
  std::condition_variable ready_;  // a batch waits, or the writers are to end
  std::condition_variable space_;  // a batch was taken, or a writer failed
  std::deque<std::unique_ptr<Batch>> queue_;
  size_t queuedRowBatches_ = 0;
  std::vector<std::unique_ptr<Batch>> spare_;  // written batches, kept for their capacity
  bool closing_ = false;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};  // failure_ is set; read without the lock on every post
};

}  // namespace qm::import
