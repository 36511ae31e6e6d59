#include "store/index_plan.h"

#include "store/snapshot_schema.h"

namespace qm::store {

namespace {

bool isDerivedTable(const std::string& tableName) { return tableName == "node" || tableName == "dpc"; }

}  // namespace

FileTableIndexPlan planFileTableIndexes(const db::DataBase& db, bool newFile) {
  FileTableIndexPlan plan;
  // The name indexes, whose text keys cost as much to keep as to sort, are built after the
  // rows: an index built in one pass is much cheaper than one grown row by row. MySQL keeps
  // its name key inside CREATE TABLE.
  for (const TableDef& table : snapshotTables()) {
    if (isDerivedTable(table.tableName)) continue;
    auto statements = createTableStatements(table, db);
    plan.afterRows.insert(plan.afterRows.end(), statements.begin() + 2, statements.end());
  }
  for (const TableIndex& index : fileStageIndexes()) {
    std::string statement = addIndexSql(index, db);
    const bool derived = isDerivedTable(index.tableName);
    if (!db.writesInParallel()) {
      // One connection writes: built after the rows, every further index would be sorted
      // there while the other cores wait for it, so they grow with the rows.
      if (!derived || !newFile) plan.withRows.push_back(std::move(statement));
    } else if (derived) {
      plan.afterRows.push_back(std::move(statement));
    } else {
      // A server adds them after the rows, beside the node rows (the node table has none of
      // them): queued on the row writers they would hold the node rows back.
      plan.besideTree.emplace_back(index.tableName, std::move(statement));
    }
  }
  return plan;
}

}  // namespace qm::store
