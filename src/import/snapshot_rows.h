#pragma once

#include <vector>

#include "import/dpc_data_set_builder.h"
#include "import/file_list_comparator.h"
#include "import/node_builder.h"

namespace qm::db {
class DataBase;
}

namespace qm::import {

// Reads the stored rows the later phases of an import work on, each table in id order, in a
// few whole-table queries instead of one query per directory, file or member. With `fileIds`
// only the rows of those files are read where a table has a file_id; directories, files and
// interface implementations are always read whole (the builders look the latter up by owner).
NodeSource loadNodeSource(db::DataBase& db, const std::vector<int>* fileIds = nullptr);
DpcSource loadDpcSource(db::DataBase& db, const std::vector<int>* fileIds = nullptr);
StoredSnapshotFiles loadStoredSnapshotFiles(db::DataBase& db);

}  // namespace qm::import
