#pragma once

#include <string>
#include <vector>

namespace qm::db {
class DataBase;
}

namespace qm::import {

// Deletes the stored rows of files an update reads again or no longer finds: the `file`
// rows, every row of a table with `file_id`, the node rows by `code_file_id`, the interface
// implementations and extensions of the removed types, and the named `file_error` rows.
// Statement errors are swallowed, as for every delete of the snapshot.
void removeFileData(db::DataBase& db, const std::vector<int>& fileIds, const std::vector<std::string>& errorNames);

// Deletes `dir` rows by id.
void removeDirRows(db::DataBase& db, const std::vector<int>& dirIds);

}  // namespace qm::import
