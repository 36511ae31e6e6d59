#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/active_record.h"

namespace qm::db {
class ActiveRecordRepository;
class DataBase;
}  // namespace qm::db

namespace qm::import {

// Takes over the inserts that active records post and writes them through connections of
// its own on background threads, so the thread that builds the rows never waits for the
// store. Every row keeps the id and the values it was posted with, so the tables come out
// exactly as if each record had been saved on the caller's connection.
//
// Rows are copied when posted and handed over in batches; at most a few batches wait, which
// bounds memory. An update (a post in edit state) is written on the caller's connection after
// every earlier row has reached the store. A writer's error is thrown to the caller by the
// next post or by finish().
//
// The caller's connection must not write the tables meanwhile: the writers hold their own
// transactions (SQLite allows one writer at a time, so it gets one writer thread).
class BackgroundRowWriter {
 public:
  // `writers` connections like `source` (same store and database); at least one, and one
  // for the embedded store.
  BackgroundRowWriter(db::DataBase& source, int writers);
  ~BackgroundRowWriter();
  BackgroundRowWriter(const BackgroundRowWriter&) = delete;
  BackgroundRowWriter& operator=(const BackgroundRowWriter&) = delete;

  // Routes the record's posts through this writer until finish().
  void attach(db::ActiveRecord& record);
  void attach(db::ActiveRecordRepository& repository);

  // Writes every row posted so far, waits for the writers and gives the records their own
  // post handlers back. Throws the first error a writer met.
  void finish();

  int writerCount() const { return writerCount_; }

 private:
  struct Value {
    std::uint32_t position;
    db::FieldDataType type;
    bool boolean;
    std::int32_t integer;
    double real;
    std::uint32_t textBegin, textSize;
  };
  struct Row {
    std::uint32_t source;
    std::uint32_t valueBegin, valueEnd;
  };
  using FieldNames = std::shared_ptr<const std::vector<std::string>>;
  struct Batch {
    std::vector<Row> rows;
    std::vector<Value> values;
    std::string texts;
    // Each source's field names by position when the batch was handed over.
    std::vector<FieldNames> fieldNames;
    std::vector<std::string> tableNames;
  };
  struct Source {
    db::ActiveRecord* record;
    db::ActiveRecord::PostHandler ownHandler;
    std::string tableName;
    FieldNames fieldNames;
  };

  void post(std::uint32_t source, db::ActiveRecord& record);
  void capture(std::uint32_t source, const db::ActiveRecord& record);
  void handOver();
  void startWriters();
  // Hands over the open batch, lets the writers write everything and ends them.
  void drain();
  void work(int writer);
  void rethrowFailure();

  db::DataBase& source_;
  int writerCount_;
  std::vector<Source> sources_;
  std::unique_ptr<Batch> open_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable ready_;  // a batch waits, or the writers are to end
  std::condition_variable space_;  // a batch was taken, or a writer failed
  std::deque<std::unique_ptr<Batch>> queue_;
  bool closing_ = false;
  std::exception_ptr failure_;
};

}  // namespace qm::import
