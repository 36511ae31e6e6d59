/*
 * Pins the SQL text that the snapshot schema renders for MySQL and SQLite, then runs the schema
 * against stores and compares the columns they report. The text tests need no database: they look
 * up a table, render it and compare strings. The store tests create the tables through
 * `CodeDataToSql` and read the column definitions back through a cursor, so rendering, execution
 * and type mapping are checked together. The SQLite result comes first and is the reference for
 * the MySQL one.
 */
#include "store/snapshot_schema.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "db/data_base.h"
#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "store/code_data_to_sql.h"
#include "store_test_support.h"

namespace qm::store {
namespace {

// The prefix `DataSet` is dropped and each capital or digit starts a new lower-case word, so
// `DataSetA1` gives `a_1`. A name with nothing after the prefix, or without the whole prefix,
// gives an empty string.
TEST(SnapshotSchemaTest, TableNameFollowsTheDataSetName) {
  struct Case {
    const char* dataSetName;
    const char* tableName;
  };
  const Case cases[] = {
      {"DataSetNameSpaceUsage", "name_space_usage"},
      {"DataSetDpc", "dpc"},
      {"DataSetInterfaceImplement", "interface_implement"},
      {"DataSetFileError", "file_error"},
      {"DataSetA1", "a_1"},
      {"DataSet", ""},
      {"Data", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tableNameOf(c.dataSetName), c.tableName) << c.dataSetName;

  // Every table's SQL name is the one its dataset name gives, and names are unique.
  std::set<std::string> names;
  for (const TableDef& t : snapshotTables()) {
    EXPECT_EQ(tableNameOf(t.dataSetName), t.tableName);
    // `insert` reports false in `second` when the name is already in the set, which is how a
    // duplicate shows up.
    EXPECT_TRUE(names.insert(t.tableName).second) << t.tableName;
    // Addresses are compared, not contents: both lookups must return the element of the list
    // itself, not a copy of it.
    EXPECT_EQ(findTable(t.tableName), &t);
    EXPECT_EQ(findDataSet(t.dataSetName), &t);
  }
  EXPECT_EQ(findTable("nothing"), nullptr);
}

// The whole text is compared, CRLFs included. Without a `name` column only the key line goes; the
// empty line before the closing bracket stays, as `project` shows.
TEST(SnapshotSchemaTest, MySqlCreateStatementsAreTheClassicText) {
  struct Case {
    const char* table;
    std::string sql;
  };
  const Case cases[] = {
      {"file_error",
       "CREATE TABLE file_error (\r\n"
       "`id` int(11) unsigned NOT NULL auto_increment,\r\n"
       "`name` varchar(255),\r\n"
       "`error_msg` varchar(255),\r\n"
       "`md5` varchar(255),\r\n"
       "`size` int(11),\r\n"
       "`is_vendor` char(1),\r\n"
       "PRIMARY KEY (`id`)\r\n"
       ", KEY `name` (`name`)\r\n"
       "\r\n"
       ")\r\n"
       "\r\n"},
      // No id in memory, but the SQL key all the same; no `name` column, no `name` key.
      {"project",
       "CREATE TABLE project (\r\n"
       "`id` int(11) unsigned NOT NULL auto_increment,\r\n"
       "`version` varchar(20),\r\n"
       "`dir` varchar(255),\r\n"
       "`start_date_time` varchar(20),\r\n"
       "`end_date_time` varchar(20),\r\n"
       "`elapsed_time` int(11),\r\n"
       "`is_completed` char(1),\r\n"
       "`vendor_dirs` longtext,\r\n"
       "PRIMARY KEY (`id`)\r\n"
       "\r\n"
       ")\r\n"
       "\r\n"},
      {"summary",
       "CREATE TABLE summary (\r\n"
       "`id` int(11) unsigned NOT NULL auto_increment,\r\n"
       "`name` varchar(20),\r\n"
       "`t_value` int(11),\r\n"
       "`p_value` int(11),\r\n"
       "`v_value` int(11),\r\n"
       "`s_value` varchar(255),\r\n"
       "PRIMARY KEY (`id`)\r\n"
       ", KEY `name` (`name`)\r\n"
       "\r\n"
       ")\r\n"
       "\r\n"},
      // An `id` column of the dataset is not repeated.
      {"dpc",
       "CREATE TABLE dpc (\r\n"
       "`id` int(11) unsigned NOT NULL auto_increment,\r\n"
       "`object_type` varchar(1),\r\n"
       "`object_namespace` varchar(255),\r\n"
       "`object_name` varchar(255),\r\n"
       "`dpc_object_type` varchar(1),\r\n"
       "`dpc_object_namespace` varchar(255),\r\n"
       "`dpc_object_name` varchar(255),\r\n"
       "`dpc_type` varchar(1),\r\n"
       "`dpc_file_id` int(11),\r\n"
       "`file_id` int(11),\r\n"
       "`line_nr` int(11),\r\n"
       "`char_nr` int(11),\r\n"
       "PRIMARY KEY (`id`)\r\n"
       "\r\n"
       ")\r\n"
       "\r\n"},
  };
  for (const Case& c : cases) {
    const TableDef* t = findTable(c.table);
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(t, nullptr) << c.table;
    EXPECT_EQ(createTableSql(*t, db::SqlDialect::MySql), c.sql) << c.table;
  }
  const TableDef* classTable = findTable("class");
  ASSERT_NE(classTable, nullptr);
  const std::string classSql = createTableSql(*classTable, db::SqlDialect::MySql);
  // None of the four full texts above has a float column, so this fragment alone pins how one is
  // rendered.
  EXPECT_NE(classSql.find("`structure_logic_factor` float(11,2),\r\n"), std::string::npos);
  EXPECT_EQ(dropTableSql(*classTable, db::SqlDialect::MySql), "DROP TABLE IF EXISTS class");
}

// SQLite numbers an `INTEGER PRIMARY KEY` by itself, so no auto_increment is needed. It has no
// plain `KEY` clause inside CREATE TABLE either, so the name key becomes a statement of its own.
TEST(SnapshotSchemaTest, SqliteCreateStatementsAreTheEquivalent) {
  const TableDef* t = findTable("file_error");
  ASSERT_NE(t, nullptr);
  const std::vector<std::string> expected = {
      "DROP TABLE IF EXISTS \"file_error\"",
      "CREATE TABLE \"file_error\" (\n"
      "\"id\" INTEGER PRIMARY KEY,\n"
      "\"name\" varchar(255),\n"
      "\"error_msg\" varchar(255) COLLATE NOCASE,\n"
      "\"md5\" varchar(255) COLLATE NOCASE,\n"
      "\"size\" int(11),\n"
      "\"is_vendor\" char(1)\n"
      ")",
      "CREATE INDEX \"file_error__name\" ON \"file_error\" (\"name\")",
  };
  // Comparing the whole vector fixes the order as well: the drop must precede the create, and the
  // index needs the table.
  EXPECT_EQ(createTableStatements(*t, db::SqlDialect::Sqlite), expected);

  const TableDef* property = findTable("property");
  ASSERT_NE(property, nullptr);
  const std::string sql = createTableSql(*property, db::SqlDialect::Sqlite);
  // `default` is an SQL keyword and works as a column name only when quoted.
  EXPECT_NE(sql.find("\"default\" varchar(255) COLLATE NOCASE"), std::string::npos);
  // The two statements are the drop and the create; `file_error` above has a third for its name
  // index.
  EXPECT_EQ(createTableStatements(*findTable("project"), db::SqlDialect::Sqlite).size(), 2u)
      << "no name key without a name column";
}

// By default MySQL gets the key within the create, two statements in all. With `NameKey::Apart`
// the drop is the same, the create loses one line and a third statement adds the key.
TEST(SnapshotSchemaTest, NameKeyApartIsAddedAfterTheCreate) {
  const TableDef* t = findTable("file_error");
  ASSERT_NE(t, nullptr);
  const std::vector<std::string> inside = createTableStatements(*t, db::SqlDialect::MySql);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[1], createTableSql(*t, db::SqlDialect::MySql));
  EXPECT_NE(inside[1].find(", KEY `name` (`name`)\r\n"), std::string::npos);

  const std::vector<std::string> apart = createTableStatements(*t, db::SqlDialect::MySql, NameKey::Apart);
  ASSERT_EQ(apart.size(), 3u);
  EXPECT_EQ(apart[0], inside[0]);
  // The classic text less its name key line, and the key as an index of its own.
  std::string withoutKey = inside[1];
  // The position is that of the line's start and the length that of the full line with its CRLF.
  // What remains has the same shape as a table without a name column: the primary key line, an
  // empty line, the bracket.
  withoutKey.erase(withoutKey.find(", KEY `name`"), std::string(", KEY `name` (`name`)\r\n").size());
  EXPECT_EQ(apart[1], withoutKey);
  EXPECT_EQ(apart[2], "alter table file_error add index `name` (`name`)");

  // SQLite has its name key apart either way; a table without a name column has none.
  EXPECT_EQ(createTableStatements(*t, db::SqlDialect::Sqlite, NameKey::Apart),
            createTableStatements(*t, db::SqlDialect::Sqlite));
  EXPECT_EQ(createTableStatements(*findTable("project"), db::SqlDialect::MySql, NameKey::Apart).size(), 2u);
}

// MySQL takes several `add index` clauses in one `alter table`, so the indexes of a table are
// joined in the order given. SQLite creates one index per statement, so there the list stays as
// long as the input.
TEST(SnapshotSchemaTest, IndexesOfOneTableAreOneServerStatement) {
  const TableDef* argument = findTable("argument");
  ASSERT_NE(argument, nullptr);
  const std::vector<TableIndex> indexes{nameKeyIndex(*argument),
                                        {"argument", {"idx_function_nr", {"function_nr"}}},
                                        {"argument", {"idx_owner_code", {"owner_code"}}}};
  EXPECT_EQ(addIndexStatements(indexes, db::SqlDialect::MySql),
            std::vector<std::string>{"alter table argument add index `name` (`name`), "
                                     "add index `idx_function_nr` (`function_nr`), "
                                     "add index `idx_owner_code` (`owner_code`)"});
  // Built from the single-index form, so this checks the split and the order; the SQLite wording
  // itself is pinned in the `IndexStatements` test.
  std::vector<std::string> oneEach;
  for (const TableIndex& index : indexes) oneEach.push_back(addIndexSql(index, db::SqlDialect::Sqlite));
  EXPECT_EQ(addIndexStatements(indexes, db::SqlDialect::Sqlite), oneEach);
  // A group of one must read exactly like the single form, with no stray comma.
  EXPECT_EQ(addIndexStatements({indexes[1]}, db::SqlDialect::MySql),
            std::vector<std::string>{addIndexSql(indexes[1], db::SqlDialect::MySql)});
  // No indexes means no statement at all, not an `alter table` with nothing to add.
  EXPECT_TRUE(addIndexStatements({}, db::SqlDialect::MySql).empty());
}

// Table and column decide together: `dir_name` is binary in `file` but not in `node`, and `name`
// is binary in `file` but not in `class`. Binary columns carry no COLLATE clause, since SQLite
// compares bytes by default; under NOCASE, paths differing only in ASCII case would be equal.
TEST(SnapshotSchemaTest, PathColumnsAreBinaryInSqlite) {
  struct Case {
    const char* table;
    const char* column;
    bool binary;
  };
  const Case cases[] = {
      {"dir", "name", true},         {"dir", "dir_name", true},  {"file", "name", true},
      {"file", "dir_name", true},    {"file_error", "name", true}, {"file", "md5", false},
      {"node", "dir_name", false},   {"class", "name", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isBinaryPathColumn(c.table, c.column), c.binary) << c.table << "." << c.column;
    const std::string sql = createTableSql(*findTable(c.table), db::SqlDialect::Sqlite);
    const std::string column = "\"" + std::string(c.column) + "\" varchar(255)";
    // A comma right after the type proves that no collation follows. This works only while the
    // column is not the last of its table, where no comma would be written.
    const size_t at = sql.find(column + (c.binary ? ",\n" : " COLLATE NOCASE"));
    EXPECT_NE(at, std::string::npos) << c.table << "." << c.column;
  }
}

// The SQLite index name starts with the table name because index names there are shared by the
// whole database. In MySQL they only need to be unique within a table, so `dir` and `file` can
// both have `idx_dir_name`.
TEST(SnapshotSchemaTest, IndexStatements) {
  EXPECT_EQ(addIndexSql(dpcIndex(), db::SqlDialect::MySql),
            "alter table dpc add index `idx_object_type__object_namespace__object_name` "
            "(`object_type`, `object_namespace`, `object_name`)");
  EXPECT_EQ(addIndexSql(dpcIndex(), db::SqlDialect::Sqlite),
            "CREATE INDEX \"dpc__idx_object_type__object_namespace__object_name\" ON \"dpc\" "
            "(\"object_type\", \"object_namespace\", \"object_name\")");

  const std::vector<TableIndex>& indexes = fileStageIndexes();
  // Fatal, since the first three entries are read by position below.
  ASSERT_GE(indexes.size(), 3u);
  EXPECT_EQ(addIndexSql(indexes[0], db::SqlDialect::MySql),
            "alter table dir add index `idx_dir_name` (`dir_name`)");
  EXPECT_EQ(addIndexSql(indexes[1], db::SqlDialect::MySql),
            "alter table file add index `idx_dir_name` (`dir_name`)");
  // The columns run `namespace`, `name`, the reverse of the index name. Order matters: a lookup by
  // `namespace` alone can use the leading part of the index.
  EXPECT_EQ(addIndexSql(indexes[2], db::SqlDialect::MySql),
            "alter table class add index `idx_name__namespace` (`namespace`, `name`)");

  // The file_id index goes on every table with a file_id column but `file`, after the
  // named indexes; every index names existing columns.
  std::set<std::string> withFileIdIndex;
  // Set at the first `idx_file_id`; from then on an index with another name fails the test.
  bool fileIdSeen = false;
  for (const TableIndex& i : indexes) {
    const TableDef* t = findTable(i.tableName);
    ASSERT_NE(t, nullptr) << i.tableName;
    for (const std::string& c : i.index.columns) EXPECT_TRUE(t->hasColumn(c)) << i.tableName << c;
    if (i.index.name == "idx_file_id") {
      fileIdSeen = true;
      withFileIdIndex.insert(i.tableName);
    } else {
      EXPECT_FALSE(fileIdSeen) << i.index.name << " after the file_id indexes";
    }
  }
  // An equality of two conditions, so a missing index fails as well as a surplus one.
  for (const TableDef& t : snapshotTables())
    EXPECT_EQ(withFileIdIndex.count(t.tableName) == 1, t.hasColumn("file_id") && t.tableName != "file")
        << t.tableName;
}

// `name_space_usage` has no id in memory, yet `sqlColumns` puts one in front and keeps the
// dataset's own order after it.
TEST(SnapshotSchemaTest, SqlColumnsPutTheKeyFirst) {
  const TableDef* t = findTable("name_space_usage");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->hasIdInMemory());
  std::vector<std::string> names;
  for (const ColumnDef& c : t->sqlColumns()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "is_vendor", "namespace_nr", "file_id",
                                             "line_nr", "char_nr"}));
  const TableDef* node = findTable("node");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->hasIdInMemory());
  // Strictly greater, so that the first column after the base ones exists when it is read below.
  ASSERT_GT(node->columns.size(), nodeBaseColumns().size());
  for (size_t i = 0; i < nodeBaseColumns().size(); ++i)
    EXPECT_EQ(node->columns[i].name, nodeBaseColumns()[i].name);
  EXPECT_EQ(node->columns[nodeBaseColumns().size()].name, "dir_name");
}

}  // namespace
}  // namespace qm::store

namespace qm::store {
namespace {

// Name, kind and size of every column of every snapshot table as a store reports them.
std::vector<std::string> storedColumns(db::DataBase& dataBase) {
  std::vector<std::string> out;
  for (const TableDef& t : snapshotTables()) {
    // The cursor is never advanced: the column definitions are wanted, not rows. `SELECT *`
    // returns columns in table order, so the comparison covers their order too.
    auto cursor = dataBase.openQuery("SELECT * FROM " + dataBase.quoteIdentifier(t.tableName));
    for (int c = 0; c < cursor->columnCount(); ++c) {
      const FieldDef def = cursor->columnDef(c);
      std::string line = t.tableName + "." + cursor->columnName(c);
      // `id` is listed by name only, because the two dialects declare its type differently. This
      // relies on `id` being the first column.
      if (c > 0) {
        // Sizes count for strings only: a varchar(255) column ends in 255, an int(11) column in 0.
        const int size = def.type == FieldType::String ? def.size : 0;
        line += " " + std::string(1, fieldTypeLetter(def.type)) + std::to_string(size);
      }
      out.push_back(line);
    }
  }
  return out;
}

// The same list from the schema: `id` first, then the dataset's columns.
std::vector<std::string> schemaColumns() {
  std::vector<std::string> out;
  for (const TableDef& t : snapshotTables()) {
    const std::vector<ColumnDef> columns = t.sqlColumns();
    for (size_t c = 0; c < columns.size(); ++c) {
      std::string line = t.tableName + "." + columns[c].name;
      // Must build its lines just as `storedColumns` does, or the two lists differ for equal
      // schemas.
      if (c > 0) {
        const int size = columns[c].type == ColumnType::String ? columns[c].size : 0;
        line += " " + std::string(1, fieldTypeLetter(columns[c].type)) + std::to_string(size);
      }
      out.push_back(line);
    }
  }
  return out;
}

// Creates every table and every index; nothing may fail.
void createEverything(db::DataBase& dataBase) {
  CodeDataToSql tables(dataBase);
  // The SQLite store arrives with its tables already made by `SqliteSnapshot`, so this relies on
  // the drop before each create.
  tables.createTables();
  tables.createTable(*findTable("node"));
  // Index failures are counted, not thrown, so only an unchanged count shows that every index was
  // made.
  const auto errorsBefore = dataBase.statementErrorCount();
  tables.createDpcTable();
  tables.addFileStageIndexes();
  EXPECT_EQ(dataBase.statementErrorCount(), errorsBefore)
      << (dataBase.statementErrors().empty() ? std::string()
                                              : dataBase.statementErrors().back().sql + ": " +
                                                    dataBase.statementErrors().back().message);
}

TEST(SnapshotSchemaStoreTest, EveryTableCreatesInSqliteAndMySqlWithTheSameColumns) {
  testing::SqliteSnapshot sqlite("schema");
  createEverything(sqlite.dataBase);
  const std::vector<std::string> expected = schemaColumns();
  const std::vector<std::string> inSqlite = storedColumns(sqlite.dataBase);
  EXPECT_EQ(inSqlite, expected);

  QM_REQUIRE_MYSQL_SERVER(server);
  (void)server;
  // The process id keeps runs that share a server out of each other's database.
  const std::string name = "qm_store_schema_test_" + std::to_string(::getpid());
  ::qm::testing::TestStore store(::qm::testing::Store::MySql, {}, name);
  db::DataBase& mysql = store.db();
  ASSERT_TRUE(mysql.connect()) << mysql.lastConnectError();
  store.create();
  // `createEverything` drops tables, so the test stops here unless the connection is on its own
  // database.
  ASSERT_EQ(mysql.config().dataBaseName, name);
  createEverything(mysql);
  EXPECT_EQ(storedColumns(mysql), inSqlite);

  // The text that created a table is the one the schema renders.
  auto cursor = mysql.openQuery("SHOW CREATE TABLE file_error");
  ASSERT_TRUE(cursor->next());
  // Column 0 holds the table name and column 1 the statement. The server prints its own wording,
  // so only fragments are looked for.
  const std::string shown(cursor->text(1));
  EXPECT_NE(shown.find("`error_msg` varchar(255)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("KEY `name` (`name`)"), std::string::npos) << shown;
}

}  // namespace
}  // namespace qm::store

namespace qm::store {
namespace {

// A table that cannot be dropped or created stops the caller; index failures do not.
TEST(SnapshotSchemaStoreTest, FailingDropOrCreateThrowsWhileIndexFailuresAreCounted) {
  testing::SqliteSnapshot sqlite("schema-fail");
  sqlite.dataBase.execute("DROP TABLE \"dir\"");
  // The view takes the table's name, and SQLite reports an error for DROP TABLE on a view even
  // with IF EXISTS.
  sqlite.dataBase.execute("CREATE VIEW \"dir\" AS SELECT 1 AS \"id\"");
  CodeDataToSql tables(sqlite.dataBase);
  EXPECT_THROW(tables.createTable(*findTable("dir")), db::DataBaseError);

  const auto errorsBefore = sqlite.dataBase.statementErrorCount();
  tables.addFileStageIndexes();  // the index on the view fails, the others are made
  EXPECT_EQ(sqlite.dataBase.statementErrorCount(), errorsBefore + 1);
  // In the index list `file` comes after `dir`, so finding its index proves that the work went on
  // past the failure.
  auto cursor = sqlite.dataBase.openQuery(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'file__idx_dir_name'");
  ASSERT_TRUE(cursor->next());
  EXPECT_EQ(cursor->integer(0), 1);
}

}  // namespace
}  // namespace qm::store
