#include "import/background_checkpoint.h"

#include <chrono>

namespace qm::import {

namespace {

// Short enough that the log never grows far ahead, long enough that a checkpoint with
// nothing new to copy costs nothing to speak of.
constexpr auto kPause = std::chrono::milliseconds(100);

}  // namespace

BackgroundCheckpoint::BackgroundCheckpoint(const db::DataBase& source, std::int64_t minimumLogBytes) {
  if (!source.keepsCommitLog()) return;
  // The run's own last checkpoint copies what these did not, so an error here is dropped.
  copying_ = db::WorkAside<void>(source, [minimumLogBytes](db::DataBase& connection, const db::AsideStop& stop) {
    std::int64_t copiedLogBytes = 0;
    do {
      const std::int64_t logBytes = connection.commitLogBytes();
      if (logBytes - copiedLogBytes < minimumLogBytes) continue;
      connection.checkpoint();
      copiedLogBytes = logBytes;
    } while (!stop.waitFor(kPause));
  });
}

BackgroundCheckpoint::~BackgroundCheckpoint() { stop(); }

void BackgroundCheckpoint::stop() {
  copying_.requestStop();
  copying_.wait();
}

}  // namespace qm::import
