#pragma once

#include <string>
#include <string_view>

#include "store/snapshot_schema.h"

namespace qm::db {
class DataBase;
}

namespace qm::store {

// Creates the snapshot tables in the connection's database, in the connection's dialect.
// A failing DROP or CREATE throws (db::DataBaseError): a snapshot without its tables must
// not go on. Failing index statements are swallowed and counted by the connection.
class CodeDataToSql {
 public:
  explicit CodeDataToSql(db::DataBase& dataBase);

  // Drops and creates every table except `node` and `dpc`.
  void createTables();
  // Drops and creates one table (and, in SQLite, its `name` index).
  void createTable(const TableDef& table);
  // The CREATE TABLE text of a dataset name ("DataSetClass"); "" for an unknown name.
  std::string getSql(std::string_view dataSetName) const;

  // The indexes added after the file phase of a full import.
  void addFileStageIndexes();
  // Creates the `dpc` table anew with its index.
  void createDpcTable();

  // Tells the connection every table's columns, so inserts are batched and texts cut to
  // their columns. createTable does it for the tables it creates; a run that writes into
  // existing tables calls this once.
  static void registerTableColumns(db::DataBase& dataBase);

 private:
  db::DataBase& dataBase_;
};

}  // namespace qm::store
