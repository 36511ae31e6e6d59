#include "import/background_checkpoint.h"

#include <gtest/gtest.h>

#include "db/active_record.h"
#include "import_test_support.h"
#include "store/code_data_to_sql.h"

namespace qm::import {
namespace {

using namespace qm::import::testing;

// Rows committed on a connection that defers its checkpoints reach the database file through
// the background checkpoint, while that connection goes on writing.
TEST(BackgroundCheckpointTest, CopiesCommittedRowsIntoTheDatabaseFile) {
  fs::path tmp = scratchDir("checkpoint");
  const std::string name = "tsn-00000000f1-checkpoint";
  TestStore store(Store::Sqlite, tmp, name);
  db::DataBase& db = store.db();
  ASSERT_TRUE(db.connect());
  db.createDatabase(name);
  db.setDatabaseName(name);
  store::CodeDataToSql(db).createTable(*store::findTable("dir"));
  const fs::path file = tmp / (name + ".sqlite");
  const std::uintmax_t empty = fs::file_size(file);

  db.setCheckpointsDeferred(true);
  db::ActiveRecord dir("dir", [&db](db::ActiveRecord& r) { db.save(r); });
  auto write = [&](int count) {
    for (int i = 0; i < count; ++i) {
      dir.append();
      dir.fieldByName("name").setAsString("/src/" + std::string(150, 'd') + std::to_string(dir.currId()));
      dir.post();
    }
    db.flush();
  };
  write(10000);
  ASSERT_EQ(fs::file_size(file), empty);
  {
    BackgroundCheckpoint checkpoint(db);
    write(10000);
    checkpoint.stop();
  }
  EXPECT_GT(fs::file_size(file), empty + 10000u * 150u);
  EXPECT_EQ(db.getRecordCount("dir"), 20000);
  db.setCheckpointsDeferred(false);
}

}  // namespace
}  // namespace qm::import
