#include "store/index_plan.h"

#include <map>

#include "store/snapshot_schema.h"

namespace qm::store {

namespace {

bool isDerivedTable(const std::string& tableName) { return tableName == "node" || tableName == "dpc"; }

// SQLite sorts an index's keys in runs as large as the page cache allows: the row writers'
// large cache makes one run of a big table's names, which outgrows the processor's caches and
// is sorted much slower than runs of a few megabytes, the least SQLite takes anyway. The rows
// written after the indexes go to tables without indexes, which need no large cache.
std::vector<std::string> indexBuildSettings(const db::DataBase& db) {
  switch (db.dialect()) {
    case db::SqlDialect::MySql:
      return {};
    case db::SqlDialect::Sqlite:
      return {"PRAGMA cache_size = -4096"};
  }
  return {};
}

}  // namespace

FileTableIndexPlan planFileTableIndexes(const db::DataBase& db, bool newFile) {
  FileTableIndexPlan plan;
  plan.afterRows = indexBuildSettings(db);
  // Each file table's indexes that a server adds after the rows, its `name` key first, as
  // the classic CREATE TABLE has it.
  std::map<std::string, std::vector<TableIndex>> besideTree;
  std::vector<std::string> tableOrder;
  // The name indexes, whose text keys cost as much to keep as to sort, are built after the
  // rows: an index built in one pass is much cheaper than one grown row by row.
  for (const TableDef& table : snapshotTables()) {
    if (isDerivedTable(table.tableName)) continue;
    tableOrder.push_back(table.tableName);
    if (!table.hasNameKey()) continue;
    if (db.writesInParallel())
      besideTree[table.tableName].push_back(nameKeyIndex(table));
    else
      plan.afterRows.push_back(addIndexSql(nameKeyIndex(table), db));
  }
  for (const TableIndex& index : fileStageIndexes()) {
    const bool derived = isDerivedTable(index.tableName);
    if (!db.writesInParallel()) {
      // One connection writes: built after the rows, every further index would be sorted
      // there while the other cores wait for it, so they grow with the rows.
      if (!derived || !newFile) plan.withRows.push_back(addIndexSql(index, db));
    } else if (derived) {
      plan.afterRows.push_back(addIndexSql(index, db));
    } else {
      // A server adds them after the rows, beside the node rows (the node table has none of
      // them): queued on the row writers they would hold the node rows back.
      besideTree[index.tableName].push_back(index);
    }
  }
  for (const std::string& table : tableOrder) {
    auto indexes = besideTree.find(table);
    if (indexes == besideTree.end()) continue;
    for (std::string& statement : addIndexStatements(indexes->second, db))
      plan.besideTree.emplace_back(table, std::move(statement));
  }
  return plan;
}

}  // namespace qm::store
