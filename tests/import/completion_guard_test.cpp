#include "import/completion_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "import/import_test_support.h"

namespace qm::import::testing {
namespace {

const ProjectRowStart kRow{"/work/shop", "1.2.3", "/vendor"};

// The rows of the project table: is_completed, and whether the row was ended.
std::vector<std::string> projectRows(db::DataBase& db) {
  return column(db, "SELECT dir, version, vendor_dirs, is_completed, end_date_time IS NOT NULL FROM project ORDER BY id");
}

// The project table as a full run creates it: dropped and made anew.
void freshProjectTable(db::DataBase& db) {
  for (const auto& statement : store::createTableStatements(*store::findTable("project"), db.dialect()))
    db.execute(statement);
}

TEST(CompletionGuardTest, OnlyACommitMarksTheSnapshotCompleted) {
  fs::path tmp = scratchDir("completion-guard");
  TestStore store(Store::Sqlite, tmp, "tsn-00000000ab-guard");
  db::DataBase& db = store.db();
  ASSERT_TRUE(db.connect());
  db.createDatabase(store.name());
  db.setDatabaseName(store.name());

  // A full run that ends any other way than by its commit ends its row not completed.
  freshProjectTable(db);
  { CompletionGuard guard(db, std::chrono::steady_clock::now()); guard.startFullRun(kRow); }
  EXPECT_EQ(projectRows(db), (std::vector<std::string>{"/work/shop|1.2.3|/vendor|0|1"}));
  freshProjectTable(db);
  {
    CompletionGuard guard(db, std::chrono::steady_clock::now());
    guard.startFullRun(kRow);
    EXPECT_EQ(projectRows(db), std::vector<std::string>{"/work/shop|1.2.3|/vendor|0|0"});  // not ended while it runs
    guard.commit();
  }
  EXPECT_EQ(projectRows(db), (std::vector<std::string>{"/work/shop|1.2.3|/vendor|1|1"}));

  // An update that has begun changing rows and does not commit leaves the snapshot not
  // completed; one that never began leaves it as it was.
  { CompletionGuard guard(db, std::chrono::steady_clock::now()); }
  EXPECT_EQ(column(db, "SELECT is_completed FROM project"), std::vector<std::string>{"1"});
  { CompletionGuard guard(db, std::chrono::steady_clock::now()); guard.beginUpdate(); }
  EXPECT_EQ(column(db, "SELECT is_completed FROM project"), std::vector<std::string>{"0"});
  {
    CompletionGuard guard(db, std::chrono::steady_clock::now());
    guard.beginUpdate();
    guard.commit();
  }
  EXPECT_EQ(projectRows(db), (std::vector<std::string>{"/work/shop|1.2.3|/vendor|1|1"}));
}

}  // namespace
}  // namespace qm::import::testing
