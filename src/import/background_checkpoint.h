#pragma once

#include <cstdint>

#include "db/data_base.h"
#include "db/work_aside.h"

namespace qm::import {

// Copies the rows committed to the embedded store into its database file, again and again on
// a connection and a thread of its own, while the caller goes on reading and writing: a bulk
// run that defers its checkpoints (db::DataBase::setCheckpointsDeferred) hands the copying
// to a core its later phases leave idle, and its own last checkpoint finds little left to
// copy. Nothing happens for a store without a commit log. A failed copy is left to the next
// checkpoint, which copies the same pages.
class BackgroundCheckpoint {
 public:
  // Copies whenever the log has grown by `minimumLogBytes` since the last copy, looking at
  // once and then after each pause: with 0, at once and after every pause. A run that writes
  // little leaves it all to its last checkpoint, which then syncs the file only once.
  explicit BackgroundCheckpoint(const db::DataBase& source, std::int64_t minimumLogBytes = 0);
  // Stops.
  ~BackgroundCheckpoint();
  BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
  BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

  // Ends the copying after the checkpoint under way, and waits for it.
  void stop();

 private:
  db::WorkAside<void> copying_;
};

}  // namespace qm::import
