#pragma once

#include <string>
#include <vector>

#include "import/dpc_data_set_builder.h"
#include "import/file_list_comparator.h"
#include "import/node_builder.h"
#include "store/field_map.h"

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
// File, namespace and name of every class (or enum, by `tableName`) in id order; with
// `fileIds` of those files only.
std::vector<DpcSource::Type> loadDpcTypeKeys(db::DataBase& db, const std::string& tableName,
                                             const std::vector<int>* fileIds = nullptr);

// The columns of a node row the tree builder makes (the node table's other columns stay
// empty), and of a dependency row but its id.
const store::FieldMap<NodeRow>& nodeRowFields();
const store::FieldMap<DpcRow>& dpcRowFields();

}  // namespace qm::import
