/*
 * Checks that rows posted through a BackgroundRowWriter end up in the database just as if each
 * record had been saved on its own connection, for SQLite and MySQL alike. Each test prepares a
 * fresh store, attaches records to a writer, posts rows and calls finish() before reading anything
 * back. The store's own connection then does the reading, so the checks also cover what the caller
 * sees. Further tests cover the order of raw statements among rows, a record that dies before its
 * writer, and errors reaching the caller.
 */
#include "import/background_row_writer.h"

#include <gtest/gtest.h>

#include "db/active_record.h"
#include "import_test_support.h"
#include "store/code_data_to_sql.h"

namespace qm::import {
namespace {

using namespace qm::import::testing;

// Opens (creating) the database and gives it empty "dir" and "method" tables.
void prepare(db::DataBase& db, const std::string& name) {
  ASSERT_TRUE(db.connect()) << db.lastConnectError();
  if (!db.databaseExists(name)) db.createDatabase(name);
  db.setDatabaseName(name);
  ASSERT_EQ(db.config().dataBaseName, name);
  store::CodeDataToSql schema(db);
  schema.createTable(*store::findTable("dir"));
  schema.createTable(*store::findTable("method"));
}

// Rows of two tables, more than one hand-over, a field first set half way through, texts
// with quotes and non-ASCII letters, floats and Booleans; then an update of an early row.
void writeRows(db::ActiveRecord& dir, db::ActiveRecord& method) {
  for (int i = 0; i < 9000; ++i) {
    dir.append();
    dir.fieldByName("name").setAsString("/src/d'" + std::to_string(i) + "\xc3\xa9");
    dir.fieldByName("dir_name").setAsString("/src");
    dir.fieldByName("is_vendor").setAsBoolean(i % 3 == 0);
    dir.fieldByName("level").setAsInteger(i % 5);
    // Rows 1 to 4500 never set this field, so a writer that fixed its column list from the first
    // rows would lose the later values.
    if (i >= 4500) dir.fieldByName("line_count").setAsInteger(i * 7);
    dir.post();
    if (i % 4 == 0) {
      method.append();
      method.fieldByName("name").setAsString("m" + std::to_string(i));
      // The index is a multiple of 4 here, so the values are whole or end in .5 (4 gives 0.5, 8
      // gives 1). Binary floats hold these exactly, so both stores' texts can be compared.
      method.fieldByName("structure_logic_factor").setAsFloat(i / 8.0);
      method.fieldByName("is_static").setAsBoolean(i % 8 == 0);
      method.post();
    }
  }
  // Points the record back at the row posted for i = 16, so the next post() updates it instead of
  // adding a row. The insert must already be ahead of the update when this goes through a writer.
  dir.idField().setAsInteger(17);
  dir.edit();
  dir.fieldByName("size").setAsInteger(4242);
  dir.post();
}

std::vector<std::string> dump(db::DataBase& db) {
  // Selecting all columns in id order makes the comparison cover the ids as well as the contents.
  auto rows = column(db, "SELECT * FROM dir ORDER BY id");
  auto methods = column(db, "SELECT * FROM method ORDER BY id");
  rows.insert(rows.end(), methods.begin(), methods.end());
  return rows;
}

class BackgroundRowWriterTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
    tmp_ = scratchDir(GetParam() == Store::MySql ? "rows-mysql" : "rows-sqlite");
  }
  // The tag keeps databases apart, as the tests of one store use the same scratch directory name;
  // tag "1" gives "qm_h15_rows_1" or "tsn-00000000e1-rows".
  std::string name(const std::string& tag) const {
    return GetParam() == Store::MySql ? "qm_h15_rows_" + tag : "tsn-00000000e" + tag + "-rows";
  }
  fs::path tmp_;
};

TEST_P(BackgroundRowWriterTest, RowsComeOutAsIfSavedDirectly) {
  TestStore direct(GetParam(), tmp_, name("1"));
  prepare(direct.db(), direct.name());
  db::ActiveRecord dir("dir", [&](db::ActiveRecord& r) { direct.db().save(r); });
  db::ActiveRecord method("method", [&](db::ActiveRecord& r) { direct.db().save(r); });
  writeRows(dir, method);
  direct.db().flush();
  auto expected = dump(direct.db());
  // One method row for every fourth of the 9000 indexes makes 2250. Without this check two empty
  // dumps would compare equal.
  ASSERT_EQ(expected.size(), 9000u + 2250u);
  ASSERT_EQ(column(direct.db(), "SELECT size FROM dir WHERE id = 17"), std::vector<std::string>{"4242"});

  TestStore viaWriters(GetParam(), tmp_, name("2"));
  prepare(viaWriters.db(), viaWriters.name());
  db::ActiveRecord dir2("dir", [&](db::ActiveRecord& r) { viaWriters.db().save(r); });
  db::ActiveRecord method2("method", [&](db::ActiveRecord& r) { viaWriters.db().save(r); });
  BackgroundRowWriter writer(viaWriters.db(), 3, 2);
  {
    auto dirAttached = writer.attach(dir2);
    auto methodAttached = writer.attach(method2);
    writeRows(dir2, method2);
    // Has to come before the dump, since posted rows may still be waiting in the writer.
    writer.finish();
  }
  EXPECT_EQ(dump(viaWriters.db()), expected);

  // Once the attachments end, the records post on their own connection again.
  dir2.append();
  dir2.fieldByName("name").setAsString("/after");
  dir2.post();
  viaWriters.db().flush();
  // The writer's run used ids 1 to 9000 and its update added none, so the record must carry on at
  // 9001.
  EXPECT_EQ(column(viaWriters.db(), "SELECT name FROM dir WHERE id = 9001"), std::vector<std::string>{"/after"});
}

TEST_P(BackgroundRowWriterTest, StatementsRunInOrderAndTheCallerSeesTheirTables) {
  TestStore store(GetParam(), tmp_, name("4"));
  prepare(store.db(), store.name());
  const store::TableDef& table = *store::findTable("dir");
  auto statements = store::createTableStatements(table, store.db().dialect());
  db::ActiveRecord dir("dir", [&](db::ActiveRecord& r) { store.db().save(r); });
  BackgroundRowWriter writer(store.db(), 2, 4);
  auto attached = writer.attach(dir);
  for (int i = 0; i < 5000; ++i) {
    dir.append();
    dir.fieldByName("name").setAsString("/old" + std::to_string(i));
    dir.post();
  }
  // The table made anew after those rows; the next rows land in the new table.
  writer.run(statements[0], true);
  writer.run(statements[1], true);
  // The record outlives the table it was filling, so its current id is reset for the empty one.
  dir.setCurrId(0);
  for (int i = 0; i < 3; ++i) {
    dir.append();
    dir.fieldByName("name").setAsString("/new" + std::to_string(i));
    dir.post();
  }
  attached.release();
  // With false, the failure of this statement is tolerated: the finish() below must not throw. The
  // failing DROP at the end passes true and must raise an error.
  writer.run("CREATE INDEX no_such_index ON no_such_table (name)", false);
  writer.finish();
  // The caller's connection knows the new table: its old name index is gone.
  for (size_t i = 2; i < statements.size(); ++i) EXPECT_NO_THROW(store.db().execute(statements[i]));
  // Any of the 5000 old rows written after the table was remade would show up here.
  EXPECT_EQ(column(store.db(), "SELECT name FROM dir ORDER BY id"), (std::vector<std::string>{"/new0", "/new1", "/new2"}));
  EXPECT_THROW(
      {
        writer.run("DROP TABLE no_such_table", true);
        writer.finish();
      },
      db::DataBaseError);
}

// A record that ends while its writer lives on (as when an error unwinds the function that
// attached it) leaves the writer nothing to touch; its rows are still written.
TEST_P(BackgroundRowWriterTest, ARecordMayEndBeforeItsWriter) {
  TestStore store(GetParam(), tmp_, name("5"));
  prepare(store.db(), store.name());
  BackgroundRowWriter writer(store.db(), 2, 4);
  // Unwinding destroys the attachment first and then the record, in reverse order of declaration,
  // while the writer outside the block stays alive.
  EXPECT_THROW(
      {
        db::ActiveRecord dir("dir", [&](db::ActiveRecord& r) { store.db().save(r); });
        auto attached = writer.attach(dir);
        dir.append();
        dir.fieldByName("name").setAsString("/early");
        dir.post();
        throw db::DataBaseError("lost connection");
      },
      db::DataBaseError);
  writer.finish();
  EXPECT_EQ(column(store.db(), "SELECT name FROM dir"), std::vector<std::string>{"/early"});
}

TEST_P(BackgroundRowWriterTest, AWritersErrorReachesTheCaller) {
  TestStore store(GetParam(), tmp_, name("3"));
  prepare(store.db(), store.name());
  db::ActiveRecord missing("no_such_table", [&](db::ActiveRecord& r) { store.db().save(r); });
  BackgroundRowWriter writer(store.db(), 2, 4);
  auto attached = writer.attach(missing);
  missing.append();
  missing.fieldByName("name").setAsString("x");
  missing.post();
  // prepare() makes no such table, so the insert fails; the error is expected here, and one thrown
  // by post() itself would fail the test.
  EXPECT_THROW(writer.finish(), db::DataBaseError);
}

INSTANTIATE_TEST_SUITE_P(Stores, BackgroundRowWriterTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::Sqlite ? "Sqlite" : "MySql"; });

}  // namespace
}  // namespace qm::import
