#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm::db {
class DataBase;
}

namespace qm::import {

// Where the node and dpc rows of the files to remove lie, when the earlier tables say so: the
// two tables have no index on their file columns, and would be read whole.
struct RemovedRowIds {
  struct NodeRange {
    int fileId, first, last;
  };
  // Ranges of node ids holding every node of each removed file.
  std::optional<std::vector<NodeRange>> nodeRanges;
  // Ids of every dpc row of the removed files.
  std::optional<std::vector<int>> dpcIds;
};

// Delete the stored rows of files an update reads again or no longer finds, in two parts.
// Statement errors are swallowed, as for every delete of the snapshot.
// The files' own rows, which the file phase writes again: the `file` rows, every row of a
// table with `file_id`, the interface implementations and extensions of the removed types, and
// the named `file_error` rows.
void removeFileRows(db::DataBase& db, const std::vector<int>& fileIds, const std::vector<std::string>& errorNames);
// Their rows of the derived tables, which only the tree and the dependencies built after the
// file phase read: node rows by `code_file_id` and dpc rows by `file_id`, or where `known`
// says they lie.
void removeDerivedRows(db::DataBase& db, const std::vector<int>& fileIds, const RemovedRowIds& known = {});

// Deletes `dir` rows by id.
void removeDirRows(db::DataBase& db, const std::vector<int>& dirIds);

}  // namespace qm::import
