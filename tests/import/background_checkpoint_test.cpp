#include "import/background_checkpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "db/active_record.h"
#include "import_test_support.h"
#include "store/code_data_to_sql.h"

namespace qm::import {
namespace {

using namespace qm::import::testing;

// A connection that defers its checkpoints, on a dir table of its own.
class DeferredCheckpoints {
 public:
  explicit DeferredCheckpoints(const std::string& label)
      : tmp_(scratchDir(label)), name_("tsn-00000000f1-" + label), store_(Store::Sqlite, tmp_, name_) {
    db::DataBase& db = store_.db();
    EXPECT_TRUE(db.connect());
    db.createDatabase(name_);
    db.setDatabaseName(name_);
    store::CodeDataToSql(db).createTable(*store::findTable("dir"));
    db.setCheckpointsDeferred(true);
    dir_ = std::make_unique<db::ActiveRecord>("dir", [&db](db::ActiveRecord& r) { db.save(r); });
  }
  ~DeferredCheckpoints() { db().setCheckpointsDeferred(false); }
  db::DataBase& db() { return store_.db(); }
  std::uintmax_t fileSize() const { return fs::file_size(tmp_ / (name_ + ".sqlite")); }
  // Commits `count` rows of about 160 bytes.
  void write(int count) {
    for (int i = 0; i < count; ++i, ++rows_) {
      dir_->append();
      dir_->fieldByName("name").setAsString("/src/" + std::string(150, 'd') + std::to_string(dir_->currId()));
      dir_->post();
    }
    db().flush();
  }
  int rows() const { return rows_; }

 private:
  fs::path tmp_;
  std::string name_;
  TestStore store_;
  std::unique_ptr<db::ActiveRecord> dir_;
  int rows_ = 0;
};

// Rows committed on a connection that defers its checkpoints reach the database file through
// the background checkpoint, while that connection goes on writing.
TEST(BackgroundCheckpointTest, CopiesCommittedRowsIntoTheDatabaseFile) {
  DeferredCheckpoints store("checkpoint");
  const std::uintmax_t empty = store.fileSize();
  store.write(10000);
  ASSERT_EQ(store.fileSize(), empty);
  EXPECT_GT(store.db().commitLogBytes(), 10000 * 150);
  {
    BackgroundCheckpoint checkpoint(store.db());
    store.write(10000);
    checkpoint.stop();
  }
  EXPECT_GT(store.fileSize(), empty + 10000u * 150u);
  EXPECT_EQ(store.db().getRecordCount("dir"), store.rows());
}

// A log smaller than the minimum is left to the caller's own checkpoint; one that has grown
// past it is copied.
TEST(BackgroundCheckpointTest, LeavesALogBelowTheMinimumToTheCaller) {
  DeferredCheckpoints store("checkpoint-minimum");
  const std::uintmax_t empty = store.fileSize();
  store.write(1000);
  const std::int64_t minimum = 10 * store.db().commitLogBytes();
  {
    BackgroundCheckpoint checkpoint(store.db(), minimum);
    store.write(1000);
    // Past a few pauses, so that the copying has looked at the log again.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    checkpoint.stop();
  }
  EXPECT_EQ(store.fileSize(), empty);
  store.write(30000);
  {
    // It looks at once, and stopping waits for the copy under way.
    BackgroundCheckpoint checkpoint(store.db(), minimum);
    checkpoint.stop();
  }
  EXPECT_GT(store.fileSize(), empty + 30000u * 150u);
  store.db().checkpoint();
  EXPECT_EQ(store.db().getRecordCount("dir"), store.rows());
}

}  // namespace
}  // namespace qm::import
