#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "db/data_base.h"

namespace qm::db {

// The exclusive lock of one snapshot database, held by a run that changes the snapshot (an
// import) or reads it whole (a summary, a validation), so that no second one changes it
// meanwhile. The embedded store locks an advisory lock file beside the snapshot file
// (flock); a server, a named lock of the connection's own (GET_LOCK) on a name made from the
// database name. Either ends with its holder, even a killed one.
class SnapshotLock {
 public:
  // What a run that cannot take the lock reports.
  static constexpr const char* kBusyMessage = "Another import of this project is running";
  // How long a reader (summary, validation) waits for a running import before it refuses.
  static constexpr std::chrono::milliseconds kReaderWait{3000};

  // `config` names the store and the database; nothing is taken yet.
  explicit SnapshotLock(DataBaseConfig config);
  ~SnapshotLock();
  SnapshotLock(const SnapshotLock&) = delete;
  SnapshotLock& operator=(const SnapshotLock&) = delete;

  // Takes the lock, waiting up to `wait` for another holder to end; true when held (also
  // when it already was). Throws DataBaseError when the lock cannot be asked for (no lock
  // file can be made, the server cannot be reached).
  bool tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  bool isHeld() const { return held_; }
  void unlock();

  // The name of a server lock: a fixed prefix and a digest of the database name, so that it
  // fits the server's limit of 64 characters whatever the name.
  static std::string serverLockName(const std::string& databaseName);
  // The lock file of an embedded snapshot: "<storageDir>/<name>.lock".
  static std::string lockFilePath(const DataBaseConfig& config);

 private:
  bool tryLockFile(std::chrono::milliseconds wait);
  bool tryLockServer(std::chrono::milliseconds wait);

  DataBaseConfig config_;
  bool held_ = false;
  int fd_ = -1;
  std::unique_ptr<DataBase> connection_;  // holds a server's lock
};

}  // namespace qm::db
