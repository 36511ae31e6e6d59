#pragma once

#include <optional>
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

// Id and name of every row of a table with both (`name_space`, `var`, `dir`), in id order.
struct StoredName {
  int id = 0;
  std::string name;
};
std::vector<StoredName> loadStoredNames(db::DataBase& db, const std::string& tableName);

// The project row of the last run: what it was, and whether it completed.
struct StoredProject {
  std::string version, dir, endDateTime, vendorDirs;
  int elapsedTime = 0;
  bool isCompleted = false;
};
std::optional<StoredProject> loadStoredProject(db::DataBase& db);
// Only the version and whether it completed, which any snapshot has, whatever its age.
std::optional<StoredProject> loadStoredRunState(db::DataBase& db);

// The figures of a directory: sums over the files below it (all 0 for a new one).
struct DirFigures {
  std::int64_t size = 0, lineCount = 0, fileCount = 0, namespaceCount = 0, functionCount = 0, methodCount = 0,
               classCount = 0, enumCount = 0, interfaceCount = 0, traitCount = 0, totalTokenCount = 0;
};
const store::FieldMap<DirFigures>& dirFigureFields();

// What a file adds to the figures of the directories above it, in id order.
struct FileFigures {
  std::string dirName, ns;
  std::int64_t size = 0, lines = 0, functions = 0, methods = 0, classes = 0, enums = 0, interfaces = 0, traits = 0,
               tokens = 0;
};
std::vector<FileFigures> loadFileFigures(db::DataBase& db);

// The columns of a node row the tree builder makes (the node table's other columns stay
// empty), and of a dependency row but its id.
const store::FieldMap<NodeRow>& nodeRowFields();
const store::FieldMap<DpcRow>& dpcRowFields();

}  // namespace qm::import
