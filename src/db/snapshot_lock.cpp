#include "db/snapshot_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/file_helper.h"

namespace qm::db {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRetryInterval = std::chrono::milliseconds(50);

}  // namespace

SnapshotLock::SnapshotLock(DataBaseConfig config) : config_(std::move(config)) {}

SnapshotLock::~SnapshotLock() { unlock(); }

std::string SnapshotLock::serverLockName(const std::string& databaseName) {
  return "quillmark.snapshot." + KxFileHelper::md5String(databaseName);
}

std::string SnapshotLock::lockFilePath(const DataBaseConfig& config) {
  return config.storageDir + "/" + config.dataBaseName + ".lock";
}

bool SnapshotLock::tryLock(std::chrono::milliseconds wait) {
  if (held_) return true;
  held_ = config_.isEmbedded() ? tryLockFile(wait) : tryLockServer(wait);
  return held_;
}

bool SnapshotLock::tryLockFile(std::chrono::milliseconds wait) {
  std::string path = lockFilePath(config_);
  // The lock comes before the store first creates its folder, so it makes the folder as the
  // store would.
  std::error_code ec;
  std::filesystem::create_directories(config_.storageDir, ec);
  if (ec) throw DataBaseError("Cannot create folder " + config_.storageDir + ": " + ec.message());
  // Never through a symbolic link: the lock file must not become a way to create or
  // truncate a file elsewhere.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) throw DataBaseError("Can't open lock file " + path + ": " + std::strerror(errno));
  auto deadline = Clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return true;
    }
    int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      ::close(fd);
      throw DataBaseError("Can't lock " + path + ": " + std::strerror(error));
    }
    if (Clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

bool SnapshotLock::tryLockServer(std::chrono::milliseconds wait) {
  // A connection of its own, with no database selected: the lock is asked for before the
  // snapshot's database is made, and it ends with this connection.
  DataBaseConfig config = config_;
  config.dataBaseName.clear();
  auto connection = std::make_unique<DataBase>(config);
  if (!connection->connect()) throw DataBaseError(connection->lastConnectError());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait + std::chrono::milliseconds(999)).count();
  auto cursor = connection->openQuery("SELECT GET_LOCK(?, ?)", {serverLockName(config_.dataBaseName),
                                                                static_cast<std::int64_t>(seconds)});
  if (!cursor->next() || cursor->isNull(0))
    throw DataBaseError("Can't lock database " + config_.dataBaseName);
  if (cursor->integer(0) != 1) return false;
  cursor.reset();
  connection_ = std::move(connection);
  return true;
}

void SnapshotLock::unlock() {
  if (!held_) return;
  held_ = false;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (connection_) {
    try {
      connection_->openQuery("SELECT RELEASE_LOCK(?)", {serverLockName(config_.dataBaseName)});
    } catch (const DataBaseError&) {
      // A lost connection has released the lock already.
    }
    connection_.reset();
  }
}

}  // namespace qm::db
