/*
 * Turns the table definitions of the snapshot schema into statements and runs them on one
 * connection, which is also told the columns of the tables. Drop and create go through execute and
 * indexes through execSql, because only the former may stop a run.
 */
#include "store/code_data_to_sql.h"

#include "db/data_base.h"

namespace qm::store {

CodeDataToSql::CodeDataToSql(db::DataBase& dataBase) : dataBase_(dataBase) {}

void CodeDataToSql::createTables() {
  for (const TableDef& table : snapshotTables()) {
    if (table.tableName == "node" || table.tableName == "dpc") continue;
    createTable(table);
  }
}

void CodeDataToSql::createTable(const TableDef& table) {
  // The code below relies on the order of this list: the drop, the create, then any number of
  // index statements.
  const std::vector<std::string> statements = createTableStatements(table, dataBase_.dialect());
  // Drop and create must succeed; the name index of SQLite is an index like any other.
  dataBase_.execute(statements[0]);
  dataBase_.execute(statements[1]);
  for (size_t i = 2; i < statements.size(); ++i) dataBase_.execSql(statements[i]);
  dataBase_.setTableColumns(table.tableName, table.sqlColumns());
}

std::string CodeDataToSql::getSql(std::string_view dataSetName) const {
  const TableDef* table = findDataSet(dataSetName);
  return table ? createTableSql(*table, dataBase_.dialect()) : std::string();
}

void CodeDataToSql::addFileStageIndexes() {
  for (const TableIndex& index : fileStageIndexes())
    dataBase_.execSql(addIndexSql(index, dataBase_.dialect()));
}

void CodeDataToSql::createDpcTable() {
  // The lookup result is used without a test, so the schema must keep an entry named "dpc".
  createTable(*findTable("dpc"));
  dataBase_.execSql(addIndexSql(dpcIndex(), dataBase_.dialect()));
}

void CodeDataToSql::registerTableColumns(db::DataBase& dataBase) {
  for (const TableDef& table : snapshotTables())
    dataBase.setTableColumns(table.tableName, table.sqlColumns());
}

}  // namespace qm::store
