#pragma once

#include <functional>

namespace qm::db {
class DataBase;
}

namespace qm::store {
struct TableIndex;
}

namespace qm::import {

// The index the incoming counts look rows up by (the dependency's type, namespace and name);
// the dpc table gets it with its other index, after its rows.
const store::TableIndex& incomingDpcIndex();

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
