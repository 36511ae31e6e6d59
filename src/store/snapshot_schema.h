#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/data_base.h"
#include "support/mem_table.h"

// The 36 tables of a snapshot, described once as data. Each SQL dialect renders its own
// statements from this description; nothing else spells out a table's columns.
namespace qm::store {

// Columns are the in-memory table's field definitions (name, type letter, size), so a
// dataset takes a table's column list as it stands. SQL types by kind: AutoInc and Integer
// "int(11)", String "varchar(size)", Boolean "char(1)", Float "float(11,2)", Memo "longtext".
using ColumnDef = FieldDef;
using ColumnType = FieldType;

struct IndexDef {
  std::string name;
  std::vector<std::string> columns;
};

// One snapshot table: its dataset name ("DataSetNameSpaceUsage"), SQL name
// (`name_space_usage`) and the dataset's columns in order.
struct TableDef {
  std::string dataSetName;
  std::string tableName;
  std::vector<ColumnDef> columns;

  const ColumnDef* findColumn(std::string_view name) const;
  bool hasColumn(std::string_view name) const { return findColumn(name) != nullptr; }
  // The dataset carries its id in memory (its list starts with `id`).
  bool hasIdInMemory() const;
  // Columns of the SQL table: `id` (AutoInc) first, then every dataset column but `id`.
  std::vector<ColumnDef> sqlColumns() const;
  // Only tables with a `name` column get the `name` key.
  bool hasNameKey() const { return hasColumn("name"); }
};

// The 36 tables in their fixed order.
const std::vector<TableDef>& snapshotTables();
// By SQL table name or dataset name (exact); nullptr when unknown.
const TableDef* findTable(std::string_view tableName);
const TableDef* findDataSet(std::string_view dataSetName);

// The first eleven columns shared by the node tree and the node definition tables.
const std::vector<ColumnDef>& nodeBaseColumns();

// SQL name of a dataset name: drop "DataSet", put "_" before every later character below
// 'a' (capitals, digits, underscore), lower-case. Seven characters or fewer give "".
std::string tableNameOf(std::string_view dataSetName);

// The SQL type text of a column ("varchar(255)", "int(11)" ...); both dialects use it.
std::string sqlTypeOf(const ColumnDef& column);

// "DROP TABLE IF EXISTS " + table.
std::string dropTableSql(const TableDef& table, db::SqlDialect dialect);
// The CREATE TABLE text. For MySQL exactly the classic text (CR LF line ends, the `name`
// key inside); for SQLite its equivalent without the `name` key.
std::string createTableSql(const TableDef& table, db::SqlDialect dialect);
// Where MySQL gets a table's `name` key: inside CREATE TABLE, as the classic text has it, or
// apart, after it, for a table that is filled before it is indexed (a key built over the
// rows in one pass costs much less than one grown row by row). SQLite's is always apart.
enum class NameKey { Inside, Apart };
// Everything that creates one table anew, in order: drop, create and, where it is apart, the
// statement that adds the `name` key.
std::vector<std::string> createTableStatements(const TableDef& table, db::SqlDialect dialect,
                                               NameKey nameKey = NameKey::Inside);
// The same in the dialect of the connection.
std::vector<std::string> createTableStatements(const TableDef& table, const db::DataBase& db,
                                               NameKey nameKey = NameKey::Inside);

// An index added after the tables were filled.
struct TableIndex {
  std::string tableName;
  IndexDef index;
};

// The further indexes of the file tables, in the order they are added: after the file phase
// of a full import into a server, before it in SQLite.
const std::vector<TableIndex>& fileStageIndexes();
// The index added right after the `dpc` table is created.
const TableIndex& dpcIndex();
// MySQL: "alter table T add index `name` (`a`, `b`)"; SQLite: CREATE INDEX with the name
// made unique per table as "<table>__<name>".
std::string addIndexSql(const TableIndex& index, db::SqlDialect dialect);
std::string addIndexSql(const TableIndex& index, const db::DataBase& db);
// The `name` key of a table as an index added like the others.
TableIndex nameKeyIndex(const TableDef& table);
// The statements that add indexes of one table, in order: one ALTER TABLE for MySQL, which
// then reads the rows once for all of them instead of once each; one CREATE INDEX each for
// SQLite.
std::vector<std::string> addIndexStatements(const std::vector<TableIndex>& indexes, db::SqlDialect dialect);
std::vector<std::string> addIndexStatements(const std::vector<TableIndex>& indexes, const db::DataBase& db);

// Text columns compared exactly (binary) in SQLite; every other text column is NOCASE.
bool isBinaryPathColumn(std::string_view tableName, std::string_view columnName);

}  // namespace qm::store
