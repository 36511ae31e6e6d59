/*
 * Deletes the stored rows of given files, types or folders in statements of limited length.
 * removeFileRows first collects the ids of the types in those files, uses them to clear the tables
 * keyed by type, and then deletes by file id. The node and dpc tables are left to
 * removeDerivedRows, which uses known row ids where it has them and falls back to the file
 * columns.
 */
#include "import/file_data_remover.h"

#include <algorithm>
#include <string>

#include "db/data_base.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::import {

namespace {

// Bounds the length of a statement: 1100 ids go out as three deletes of 500, 500 and 100. With no
// ids the loops do not run, so an empty "IN ()" is never sent.
constexpr size_t kIdsPerStatement = 500;

// Runs "DELETE FROM table WHERE column IN (...)" over the ids, a chunk at a time.
void deleteByIds(db::DataBase& db, const std::string& table, const std::string& column, const std::vector<int>& ids) {
  for (size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
    std::vector<std::string> chunk;
    for (size_t i = start; i < ids.size() && i < start + kIdsPerStatement; ++i) chunk.push_back(std::to_string(ids[i]));
    db.execute("DELETE FROM " + db.quoteIdentifier(table) + " WHERE " + column + " IN (" + text::join(chunk, ",") + ")");
  }
}

// The nodes of each file within the id range that holds them.
void deleteNodeRanges(db::DataBase& db, const std::vector<RemovedRowIds::NodeRange>& ranges) {
  constexpr size_t kRangesPerStatement = 200;
  for (size_t start = 0; start < ranges.size(); start += kRangesPerStatement) {
    std::vector<std::string> terms;
    for (size_t i = start; i < ranges.size() && i < start + kRangesPerStatement; ++i)
      terms.push_back("(id BETWEEN " + std::to_string(ranges[i].first) + " AND " + std::to_string(ranges[i].last) +
                      " AND code_file_id = " + std::to_string(ranges[i].fileId) + ")");
    db.execute("DELETE FROM " + db.quoteIdentifier("node") + " WHERE " + text::join(terms, " OR "));
  }
}

std::vector<int> idsOf(db::DataBase& db, const std::string& table, const std::vector<int>& fileIds) {
  std::vector<int> ids;
  for (size_t start = 0; start < fileIds.size(); start += kIdsPerStatement) {
    std::vector<std::string> chunk;
    for (size_t i = start; i < fileIds.size() && i < start + kIdsPerStatement; ++i)
      chunk.push_back(std::to_string(fileIds[i]));
    auto cursor = db.openQuery("SELECT id FROM " + db.quoteIdentifier(table) + " WHERE file_id IN (" +
                               text::join(chunk, ",") + ") ORDER BY id");
    while (cursor->next()) ids.push_back(static_cast<int>(cursor->integer(0)));
  }
  return ids;
}

bool isDerivedTable(const std::string& table) { return table == "node" || table == "dpc"; }

}  // namespace

void removeFileRows(db::DataBase& db, const std::vector<int>& fileIds, const std::vector<std::string>& errorNames) {
  // Comes before the early return because error rows are named by path and may have to go when no
  // file id does.
  for (const auto& name : errorNames) db.execute("DELETE FROM file_error WHERE name = ?", {name});
  if (fileIds.empty()) return;
  // The types' ids are needed before their rows go.
  std::vector<int> classes = idsOf(db, "class", fileIds);
  std::vector<int> enums = idsOf(db, "enum", fileIds);
  std::vector<int> traits = idsOf(db, "trait", fileIds);
  std::vector<int> interfaces = idsOf(db, "interface", fileIds);
  // These rows are found through the id of their type, so they are deleted by the ids gathered
  // above.
  deleteByIds(db, "interface_implement", "class_id", classes);
  deleteByIds(db, "interface_implement", "enum_id", enums);
  deleteByIds(db, "interface_implement", "trait_id", traits);
  deleteByIds(db, "interface_extend", "interface_id", interfaces);

  deleteByIds(db, "file", "id", fileIds);
  // Goes by the schema, so a table that gains a file_id column is covered without a change here.
  // The file table is left out because its key is id, and was handled just before.
  for (const auto& table : store::snapshotTables())
    if (!isDerivedTable(table.tableName) && table.tableName != "file" && table.hasColumn("file_id"))
      deleteByIds(db, table.tableName, "file_id", fileIds);
}

void removeDerivedRows(db::DataBase& db, const std::vector<int>& fileIds, const RemovedRowIds& known) {
  if (fileIds.empty()) return;
  // The node and dpc tables are derived and built anew by the run: one that an earlier run
  // left missing has nothing to remove.
  std::vector<std::string> existing;
  db.getTableNames(existing);
  auto exists = [&](const std::string& name) {
    return std::any_of(existing.begin(), existing.end(), [&](const std::string& t) { return text::equalsIgnoreCase(t, name); });
  };
  if (exists("node")) {
    // A list that is present but empty means there is nothing to delete; only an absent one leads
    // to the search by file column. The same holds for dpcIds below.
    if (known.nodeRanges)
      deleteNodeRanges(db, *known.nodeRanges);
    else
      deleteByIds(db, "node", "code_file_id", fileIds);
  }
  if (exists("dpc")) {
    if (known.dpcIds)
      deleteByIds(db, "dpc", "id", *known.dpcIds);
    else
      deleteByIds(db, "dpc", "file_id", fileIds);
  }
}

void removeDirRows(db::DataBase& db, const std::vector<int>& dirIds) { deleteByIds(db, "dir", "id", dirIds); }

}  // namespace qm::import
