#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/data_base.h"

namespace qm::store {

// When a full import builds each index of the tables its file phase writes (every snapshot
// table but node and dpc, which come later), as statements for the connection's store. The
// tables are created with their `name` keys apart (NameKey::Apart); the plan adds them.
struct FileTableIndexPlan {
  // Grown with the rows: run once the tables are created.
  std::vector<std::string> withRows;
  // Built in one pass after the file phase, before the node tree, on the connection that
  // writes the derived tables next, which the first statements set up for it; the
  // statements of the earlier tree's tables run before the tree replaces them.
  std::vector<std::string> afterRows;
  // Built beside the node tree, each on a connection of its own: table, statement (one per
  // table where the store adds several indexes at once).
  std::vector<std::pair<std::string, std::string>> besideTree;
};

// `newFile`: the run writes a new snapshot file, which has no earlier tree to index.
FileTableIndexPlan planFileTableIndexes(const db::DataBase& db, bool newFile);

}  // namespace qm::store
