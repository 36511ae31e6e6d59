#include "import/background_checkpoint.h"

#include <chrono>
#include <exception>

namespace qm::import {

namespace {

// Short enough that the log never grows far ahead, long enough that a checkpoint with
// nothing new to copy costs nothing to speak of.
constexpr auto kPause = std::chrono::milliseconds(100);

}  // namespace

BackgroundCheckpoint::BackgroundCheckpoint(const db::DataBase& source) {
  if (source.dialect() != db::SqlDialect::Sqlite) return;
  // Taken here: the caller's connection is not touched by the thread.
  thread_ = std::thread([this, config = source.config()] {
    try {
      db::DataBase connection(config);
      if (!connection.connect()) return;
      connection.setDatabaseName(config.dataBaseName);
      if (connection.config().dataBaseName != config.dataBaseName) return;
      std::unique_lock lock(mutex_);
      do {
        lock.unlock();
        connection.checkpoint();
        lock.lock();
      } while (!wake_.wait_for(lock, kPause, [this] { return stopping_; }));
    } catch (const std::exception&) {
      // The run's own last checkpoint copies what these did not.
    }
  });
}

BackgroundCheckpoint::~BackgroundCheckpoint() { stop(); }

void BackgroundCheckpoint::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qm::import
