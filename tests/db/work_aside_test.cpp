/*
 * Tests opening a second connection like an existing DataBase, and running work on a connection of
 * its own through WorkAside. The openLike tests compare settings, visible rows and errors between
 * source and new connection, including a SQLite source that is writing a new snapshot file. The
 * WorkAside tests follow a result or an exception from the work to get(), and end running work
 * through its owner or a shared stop flag.
 */
#include "db/work_aside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "db_test_support.h"

namespace qm::db {
namespace {

using testing::Store;
using testing::StoreTest;

class OpenLikeTest : public StoreTest {};

TEST_P(OpenLikeTest, ReachesTheSameDatabaseWithTheSameSettings) {
  createSampleTable("sample");
  db_->setTableColumns("sample", testing::sampleColumns());
  db_->setCheckpointsDeferred(true);
  db_->execute("INSERT INTO sample (name) VALUES ('a')");

  std::unique_ptr<DataBase> like = db_->openLike();
  EXPECT_EQ(like->config().dataBaseName, dbName_);
  EXPECT_TRUE(like->checkpointsDeferred());
  // Stops the test on a null pointer, which the next check would dereference.
  ASSERT_NE(like->tableColumns("sample"), nullptr);
  EXPECT_EQ(like->tableColumns("sample")->size(), testing::sampleColumns().size());
  EXPECT_EQ(like->getRecordCount("sample"), 1);
  // Rows it writes are the source's rows.
  like->execute("INSERT INTO sample (name) VALUES ('b')");
  EXPECT_EQ(db_->getRecordCount("sample"), 2);
}

TEST_P(OpenLikeTest, AMissingDatabaseIsTheStoresError) {
  DataBaseConfig config = db_->config();
  config.dataBaseName = "qm_h3_no_such_database";
  DataBase elsewhere(config);
  try {
    elsewhere.openLike();
    FAIL() << "opened a database that is not there";
  } catch (const DataBaseError& e) {
    // The same text is expected from both stores, so callers can recognise a missing database
    // without knowing the store.
    EXPECT_NE(std::string(e.what()).find("Unknown database"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, OpenLikeTest, ::testing::Values(Store::Sqlite, Store::MySql), testing::storeName);

// The new snapshot file is written by every connection opened like the writer's, and is
// what they read; the old file stays as it was.
TEST(SqliteOpenLikeTest, WorksOnTheNewSnapshotFileOfItsSource) {
  DataBaseConfig config;
  config.storageDir = testing::scratchDir("open_like_new_file").string();
  DataBase db(config);
  ASSERT_TRUE(db.connect());
  db.createDatabase("snap");
  db.setDatabaseName("snap");
  db.execute(testing::createSampleTableSql(SqlDialect::Sqlite, "old"));
  db.setPageCacheSize(16);
  // The order decides where a table lands: "old" was created before this call and stays in the
  // existing file, while "fresh" goes to the new one.
  ASSERT_TRUE(db.beginNewSnapshotFile());
  db.execute(testing::createSampleTableSql(SqlDialect::Sqlite, "fresh"));
  db.shareNewSnapshotFile();

  auto like = db.openLike();
  EXPECT_EQ(like->config().newFile, NewSnapshotFile::Shared);
  // SQLite reads a negative cache_size as KiB, so the 16 set on the source is in MiB: 16 * 1024 =
  // 16384.
  EXPECT_EQ(like->getCount("PRAGMA cache_size"), -16384);
  EXPECT_EQ(like->getCount("SELECT count(*) FROM sqlite_master WHERE name = 'fresh'"), 1);
  EXPECT_EQ(like->getCount("SELECT count(*) FROM sqlite_master WHERE name = 'old'"), 0);
  // Closes the second connection before the file it works on is discarded.
  like.reset();
  db.discardNewSnapshotFile();
  EXPECT_EQ(db.getCount("SELECT count(*) FROM sqlite_master WHERE name = 'old'"), 1);
}

class WorkAsideTest : public StoreTest {};

TEST_P(WorkAsideTest, GetGivesTheResultOfTheWorkOnItsOwnConnection) {
  createSampleTable("sample");
  db_->execute("INSERT INTO sample (name) VALUES ('a'), ('b')");
  WorkAside<std::int64_t> count(*db_, [this](DataBase& connection, const AsideStop&) {
    EXPECT_NE(&connection, db_);
    return connection.getRecordCount("sample");
  });
  EXPECT_EQ(count.get(), 2);
  // The result can be taken once; after get() the object no longer holds one.
  EXPECT_FALSE(count.valid());
}

TEST_P(WorkAsideTest, GetRethrowsTheErrorOfTheWorkOrOfItsOpening) {
  WorkAside<int> failing(*db_, [](DataBase& connection, const AsideStop&) -> int {
    return static_cast<int>(connection.getCount("SELECT count(*) FROM no_such_table"));
  });
  EXPECT_THROW(failing.get(), DataBaseError);

  DataBaseConfig config = db_->config();
  config.dataBaseName = "qm_h3_no_such_database";
  DataBase elsewhere(config);
  bool ran = false;
  std::exception_ptr ended;
  // The work never starts when the connection can't be opened, yet the end callback still receives
  // the error. Both variables are read right after get() throws, so the callback must have run by
  // then.
  WorkAside<void> unopened(
      elsewhere, [&ran](DataBase&, const AsideStop&) { ran = true; }, nullptr,
      [&ended](std::exception_ptr error) { ended = error; });
  EXPECT_THROW(unopened.get(), DataBaseError);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Stores, WorkAsideTest, ::testing::Values(Store::Sqlite, Store::MySql), testing::storeName);

// The work ends when its owner goes or the run is stopped; neither waits for a pause to end.
TEST(WorkAsideStopTest, TheOwnerOrTheRunEndsTheWork) {
  DataBaseConfig config;
  config.storageDir = testing::scratchDir("work_aside_stop").string();
  DataBase db(config);
  ASSERT_TRUE(db.connect());
  db.createDatabase("stop");
  db.setDatabaseName("stop");
  // waitFor returns true once a stop is requested. With pauses of an hour, the test finishes
  // promptly only if a stop interrupts the wait.
  auto loopUntilStopped = [](DataBase&, const AsideStop& stop) {
    int rounds = 0;
    while (!stop.waitFor(std::chrono::hours(1))) ++rounds;
    return rounds;
  };

  // Declared outside the block so that it outlives the work, and atomic because the callback may
  // set it from another thread.
  std::atomic<bool> ended{false};
  {
    // There is no run flag here, so leaving the block is the only stop. The destructor has to wait
    // for the work to end, or the check after the block could still read false.
    WorkAside<int> owned(db, loopUntilStopped, nullptr, [&ended](std::exception_ptr) { ended = true; });
  }
  EXPECT_TRUE(ended);

  std::atomic<bool> runStop{false};
  // This work polls requested() between short sleeps, the other way to notice a stop besides
  // waitFor.
  WorkAside<int> run(db, [](DataBase&, const AsideStop& stop) {
    int rounds = 0;
    while (!stop.requested()) {
      ++rounds;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return rounds;
  }, &runStop);
  runStop = true;
  // The flag may be set before the first poll, which gives 0 rounds, so any count passes; what
  // matters is that get() returns.
  EXPECT_GE(run.get(), 0);
}

}  // namespace
}  // namespace qm::db
