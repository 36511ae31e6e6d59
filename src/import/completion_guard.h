#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace qm::db {
class ActiveRecordRepository;
class DataBase;
}  // namespace qm::db

namespace qm::import {

// What a full run writes into the project row when it starts.
struct ProjectRowStart {
  std::string dir;         // the project directory, as stored
  std::string version;     // the program version that makes the snapshot
  std::string vendorDirs;  // the vendor text
};

// Keeps the snapshot marked not completed unless the run commits, whichever way it ends.
// A full run writes its project row not completed when it starts, and ends that row (end time
// and elapsed seconds) when it ends: completed on commit, else not. An update leaves the row
// as the last full run wrote it; it marks the snapshot not completed before its first change
// and completed again when it commits, so an update that does not finish leads to a full
// import.
class CompletionGuard {
 public:
  CompletionGuard(db::DataBase& db, std::chrono::steady_clock::time_point started);
  ~CompletionGuard();
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;

  // A full run: appends the project row, not completed.
  void startFullRun(const ProjectRowStart& row);
  // An update that is about to change rows.
  void beginUpdate();
  // The run's last change: only now is the snapshot complete.
  void commit();

 private:
  void endProjectRow(bool isCompleted);

  db::DataBase& db_;
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<db::ActiveRecordRepository> repository_;
  int projectId_ = 0;  // the full run's project row
  bool committed_ = false;
};

}  // namespace qm::import
