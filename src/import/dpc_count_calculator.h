#pragma once

#include <functional>

namespace qm::db {
class DataBase;
}

namespace qm::import {

// Stores per class, enum, interface and trait how many dependency rows it has as the
// dependent (`dependency_count`) and how many point at it (`related_dependency_count`).
class DpcCountCalculator {
 public:
  std::function<void(int max)> onStart;
  std::function<void(int index, bool& stop)> onProgress;

  // False when the progress handler asked to stop.
  bool execute(db::DataBase& db);
};

}  // namespace qm::import
