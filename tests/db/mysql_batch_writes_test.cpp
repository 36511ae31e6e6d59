// Batched row writes into the MariaDB server: prepared inserts on sessions of their own must
// store exactly what one statement per row stores, become visible at a flush, and report
// every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/active_record.h"
#include "db/data_base.h"
#include "db_test_support.h"

namespace qm::db {
namespace {

using testing::createSampleTableSql;
using testing::dumpRows;
using testing::sampleColumns;

// Every case runs with the rows sent each way a server session can send them: arrays of
// values for a one-row insert (as a MariaDB server takes them), multi-row inserts (as a
// MySQL server gets them) and LOAD DATA LOCAL files.
class MySqlBatchWritesTest : public ::testing::TestWithParam<ServerRowLoad> {
 protected:
  void SetUp() override {
    QM_REQUIRE_MYSQL_SERVER(server);
    config_ = server.config();
    config_.serverRowLoad = GetParam();
    name_ = std::string("qm_h3_batch_") + "amf"[static_cast<int>(GetParam())] + "_" + testing::currentTestName();
    if (name_.size() > 60) name_.resize(60);
    db_ = std::make_unique<DataBase>(config_);
    ASSERT_TRUE(db_->connect()) << db_->lastConnectError();
    openDatabase(*db_, name_);
  }

  void TearDown() override {
    if (!db_) return;
    for (const std::string& name : created_) db_->execSql("DROP DATABASE IF EXISTS `" + name + "`");
  }

  void openDatabase(DataBase& db, const std::string& name) {
    if (std::find(created_.begin(), created_.end(), name) == created_.end()) {
      db.execSql("DROP DATABASE IF EXISTS `" + name + "`");
      db.createDatabase(name);
      created_.push_back(name);
    }
    db.setDatabaseName(name);
    ASSERT_EQ(db.config().dataBaseName, name);
  }

  void createTables(const std::vector<std::string>& tables) {
    for (const std::string& t : tables) {
      db_->execute(createSampleTableSql(SqlDialect::MySql, t));
      db_->setTableColumns(t, sampleColumns());
    }
  }

  DataBaseConfig config_;
  std::string name_;
  std::vector<std::string> created_;
  std::unique_ptr<DataBase> db_;
};

// A row of the sample table; every field is set or left out by the row number.
void postSampleRow(ActiveRecord& record, int i) {
  static const std::vector<double> floats{0.005, 0.015, 2.675, -0.004, 1234567.891, 1e-9,
                                          99999999.99, 0.1 + 0.2, -12.345, 7.0};
  record.append();
  if (i % 7 != 0) {
    static const std::vector<std::string> names{"plain", "it's", "abcdefgh", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9x",
                                                "", "back\\", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80xyz"};
    record.fieldByName("name").setAsString(names[static_cast<size_t>(i) % names.size()]);
  }
  if (i % 3 != 0) record.fieldByName("flag").setAsBoolean(i % 2 == 0);
  if (i % 5 == 1)
    record.fieldByName("n").setAsString(std::to_string(i * 11));  // text into an int column
  else if (i % 5 != 0)
    record.fieldByName("n").setAsInteger(i % 2 ? -i : i * 1000);
  if (i % 4 != 0) record.fieldByName("f").setAsFloat(floats[static_cast<size_t>(i) % floats.size()] * (1 + i % 3));
  if (i % 300 == 299)
    record.fieldByName("memo").setAsString(std::string(300000, static_cast<char>('a' + i % 26)));  // fills a statement early
  else if (i % 13 == 4)
    record.fieldByName("memo").setAsString("\\N");  // a text, not NULL
  else if (i % 13 == 5)
    record.fieldByName("memo").setAsString(std::string("tab\there\nline\r\n\\t\\\\ nul ") + '\0' + " end\\");
  else if (i % 6 != 0)
    record.fieldByName("memo").setAsString("row " + std::to_string(i) + " 'q' \\n \"d\"");
  record.post();
}

TEST_P(MySqlBatchWritesTest, RowsOfManyStatementsAndTablesMatchSingleStatements) {
  const std::vector<std::string> batched{"b0", "b1", "b2"};
  const std::vector<std::string> single{"s0", "s1", "s2"};
  createTables(batched);
  createTables(single);
  // More rows per table than one statement takes, the tables interleaved as an import
  // writes them.
  const int rowsPerTable = 1500;
  for (bool batch : {true, false}) {
    db_->setBatchWrites(batch);
    const auto& tables = batch ? batched : single;
    std::vector<std::unique_ptr<ActiveRecord>> records;
    for (const std::string& t : tables)
      records.push_back(std::make_unique<ActiveRecord>(t, [this](ActiveRecord& r) { db_->save(r); }));
    for (int i = 0; i < rowsPerTable; ++i)
      for (auto& r : records) postSampleRow(*r, i);
    db_->flush();
  }
  for (size_t t = 0; t < batched.size(); ++t) {
    SCOPED_TRACE(batched[t]);
    std::vector<std::string> expected = dumpRows(*db_, single[t]);
    ASSERT_EQ(expected.size(), static_cast<size_t>(rowsPerTable));
    std::vector<std::string> rows = dumpRows(*db_, batched[t]);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], expected[i]) << "row " << i;
  }
  EXPECT_EQ(dumpRows(*db_, "s0")[2].substr(0, 15), "3|abcde|1|2000|");
}

TEST_P(MySqlBatchWritesTest, AFlushMakesTheRowsOfEveryTableVisibleToOtherConnections) {
  createTables({"t0", "t1", "t2"});
  ActiveRecord r0("t0", [this](ActiveRecord& r) { db_->save(r); });
  ActiveRecord r1("t1", [this](ActiveRecord& r) { db_->save(r); });
  ActiveRecord r2("t2", [this](ActiveRecord& r) { db_->save(r); });
  for (int i = 0; i < 5000; ++i) {
    for (ActiveRecord* r : {&r0, &r1, &r2}) {
      r->append();
      r->fieldByName("n").setAsInteger(i);
      r->post();
    }
  }
  r2.append();
  r2.post();
  db_->flush();
  DataBase other(config_);
  ASSERT_TRUE(other.connect());
  other.setDatabaseName(name_);
  EXPECT_EQ(other.getRecordCount("t0"), 5000);
  EXPECT_EQ(other.getRecordCount("t1"), 5000);
  EXPECT_EQ(other.getRecordCount("t2"), 5001);
  EXPECT_EQ(other.getCount("SELECT SUM(n) FROM t1"), 4999 * 5000 / 2);
}

TEST_P(MySqlBatchWritesTest, AFailedStatementOnAnyTableReachesTheCallerAndTheConnectionGoesOn) {
  createTables({"good", "bad"});
  ActiveRecord good("good", [this](ActiveRecord& r) { db_->save(r); });
  ActiveRecord bad("bad", [this](ActiveRecord& r) { db_->save(r); });
  for (int i = 0; i < 3000; ++i) {
    good.append();
    good.post();
  }
  db_->flush();
  // The refused row amid others of its batch: the batch goes or stays whole.
  for (int i = 0; i < 5; ++i) {
    bad.append();
    bad.fieldByName("f").setAsFloat(i == 2 ? 1e12 : 1.5);  // beyond float(11,2): strict mode refuses it
    bad.post();
  }
  try {
    db_->flush();
    FAIL() << "no error";
  } catch (const DataBaseError& e) {
    EXPECT_NE(std::string(e.what()).find("'f'"), std::string::npos) << e.what();
  }
  // The rows flushed before stay; the connection writes again.
  EXPECT_EQ(db_->getRecordCount("good"), 3000);
  EXPECT_EQ(db_->getRecordCount("bad"), 0);
  bad.append();
  bad.fieldByName("n").setAsInteger(7);
  bad.post();
  db_->flush();
  EXPECT_EQ(db_->getCount("SELECT n FROM bad"), 7);
}

TEST_P(MySqlBatchWritesTest, ALostWritingSessionReachesTheCallerAndTheNextWritesConnectAnew) {
  createTables({"sample"});
  ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
  auto post = [&](int firstId, int count) {
    record.setCurrId(firstId - 1);
    for (int i = 0; i < count; ++i) {
      record.append();
      record.post();
    }
  };
  // Enough rows that every session writes some.
  post(1, 3000);
  db_->flush();
  DataBase killer(config_);
  ASSERT_TRUE(killer.connect());
  const std::int64_t own = db_->getCount("SELECT CONNECTION_ID()");
  auto ids = killer.openQuery("SELECT id FROM information_schema.processlist WHERE db = ? AND id <> ?",
                              {name_, own});
  int killed = 0;
  while (ids->next()) {
    killer.execSql("KILL " + std::string(ids->text(0)));
    ++killed;
  }
  ASSERT_GT(killed, 0);
  // Rows of every id block, so some go to a killed session; the error comes with a later
  // row or with the flush.
  EXPECT_THROW(
      {
        post(3001, 3000);
        db_->flush();
      },
      DataBaseError);
  std::int64_t stored = db_->getRecordCount("sample");
  EXPECT_GE(stored, 3000);
  EXPECT_LT(stored, 6000);
  post(6001, 3000);
  db_->flush();
  EXPECT_EQ(db_->getRecordCount("sample"), stored + 3000);
  EXPECT_EQ(db_->getCount("SELECT COUNT(*) FROM sample WHERE id > 6000"), 3000);
}

TEST_P(MySqlBatchWritesTest, AnotherConnectionsDdlDoesNotWaitForRowsAlreadyWritten) {
  createTables({"sample"});
  ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
  auto post = [&](int count) {
    for (int i = 0; i < count; ++i) {
      record.append();
      record.fieldByName("n").setAsInteger(i);
      record.post();
    }
  };
  // Statements go out on every session, the last rows stay buffered.
  post(3000);
  DataBase other(config_);
  ASSERT_TRUE(other.connect());
  other.setDatabaseName(name_);
  other.execute("SET SESSION lock_wait_timeout = 5");
  // Until the sessions have written their statements, seen before any commit.
  other.execute("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
  for (int i = 0; i < 500 && other.getRecordCount("sample") < 2 * 682; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(other.getRecordCount("sample"), 2 * 682);
  // An index build waits for every open transaction that wrote the table.
  EXPECT_NO_THROW(other.execute("ALTER TABLE sample ADD INDEX idx_n (n)"));
  post(3000);
  db_->flush();
  EXPECT_EQ(db_->getRecordCount("sample"), 6000);
}

TEST_P(MySqlBatchWritesTest, StatementsFollowTheSelectedDatabaseAndTheColumnList) {
  createTables({"sample"});
  const std::string second = name_.substr(0, 56) + "_two";
  auto write = [this](int count, const std::string& memo) {
    ActiveRecord record("sample", [this](ActiveRecord& r) { db_->save(r); });
    record.setCurrId(static_cast<int>(db_->getMaxId("sample")));
    for (int i = 0; i < count; ++i) {
      record.append();
      record.fieldByName("memo").setAsString(memo);
      record.fieldByName("n").setAsInteger(i);
      record.post();
    }
    db_->flush();
  };
  write(2000, "first");
  openDatabase(*db_, second);
  db_->execute(createSampleTableSql(SqlDialect::MySql, "sample"));
  write(1500, "second");
  EXPECT_EQ(db_->getRecordCount("sample"), 1500);
  EXPECT_EQ(db_->getCount("SELECT COUNT(*) FROM sample WHERE memo = 'second'"), 1500);

  // Fewer known columns: the statements are made anew for them.
  db_->execute("ALTER TABLE sample DROP COLUMN f");
  std::vector<FieldDef> columns = sampleColumns();
  columns.erase(columns.begin() + 4);
  db_->setTableColumns("sample", columns);
  write(1500, "third");
  EXPECT_EQ(db_->getCount("SELECT COUNT(*) FROM sample WHERE memo = 'third'"), 1500);

  openDatabase(*db_, name_);
  EXPECT_EQ(db_->getRecordCount("sample"), 2000);
  EXPECT_EQ(db_->getCount("SELECT COUNT(*) FROM sample WHERE memo = 'first'"), 2000);
}

INSTANTIATE_TEST_SUITE_P(Rows, MySqlBatchWritesTest,
                         ::testing::Values(ServerRowLoad::Arrays, ServerRowLoad::MultiRowInserts, ServerRowLoad::Files),
                         [](const auto& info) {
                           switch (info.param) {
                             case ServerRowLoad::Arrays: return "AsArrays";
                             case ServerRowLoad::MultiRowInserts: return "AsMultiRowInserts";
                             case ServerRowLoad::Files: return "AsFiles";
                           }
                           return "";
                         });

}  // namespace
}  // namespace qm::db
