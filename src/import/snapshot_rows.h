#pragma once

#include "import/dpc_data_set_builder.h"
#include "import/file_list_comparator.h"
#include "import/node_builder.h"

namespace qm::db {
class DataBase;
}

namespace qm::import {

// Reads the stored rows the later phases of an import work on, each table in id order, in a
// few whole-table queries instead of one query per directory, file or member.
NodeSource loadNodeSource(db::DataBase& db);
DpcSource loadDpcSource(db::DataBase& db);
StoredSnapshotFiles loadStoredSnapshotFiles(db::DataBase& db);

}  // namespace qm::import
