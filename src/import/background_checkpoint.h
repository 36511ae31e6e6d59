#pragma once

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
  explicit BackgroundCheckpoint(const db::DataBase& source);
  // Stops.
  ~BackgroundCheckpoint();
  BackgroundCheckpoint(const BackgroundCheckpoint&) = delete;
  BackgroundCheckpoint& operator=(const BackgroundCheckpoint&) = delete;

  // Ends the copying after the checkpoint under way (there is always a first one), and
  // waits for it.
  void stop();

 private:
  db::WorkAside<void> copying_;
};

}  // namespace qm::import
