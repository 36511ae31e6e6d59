/*
 * Exercises the lock that lets one holder at a time own a snapshot, against both stores.
 * Contention is played out between lock objects in one process, then between a parent and a forked
 * child that dies holding the lock. A last case, for lock files alone, plants a symbolic link
 * where the lock file belongs.
 */
#include "db/snapshot_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "db_test_support.h"

namespace qm::db {
namespace {

using namespace qm::db::testing;
using namespace std::chrono_literals;

class SnapshotLockTest : public ::testing::TestWithParam<Store> {
 protected:
  // Call it once per test and copy the result for further names: for SQLite, scratchDir empties
  // the directory on each call, which would delete lock files already in use.
  DataBaseConfig config(const std::string& name) {
    DataBaseConfig c = ::qm::testing::storeConfig(
        GetParam(), GetParam() == Store::Sqlite ? scratchDir("snapshot-lock-" + std::to_string(::getpid()))
                                                : std::filesystem::path());
    c.dataBaseName = name;
    return c;
  }
  void SetUp() override {
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
  }
};

TEST_P(SnapshotLockTest, OneHolderPerSnapshotUntilItEnds) {
  DataBaseConfig mine = config("qm_lock_" + currentTestName());
  DataBaseConfig other = mine;
  other.dataBaseName += "_other";
  auto first = std::make_unique<SnapshotLock>(mine);
  ASSERT_TRUE(first->tryLock());
  EXPECT_TRUE(first->tryLock()) << "taking a held lock again";

  SnapshotLock second(mine);
  auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.tryLock(300ms));
  // The bound sits 50 ms under the 300 ms asked for, as slack for timing.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 250ms) << "waits before it refuses";
  EXPECT_FALSE(second.isHeld());

  // Another snapshot's lock is its own.
  SnapshotLock beside(other);
  EXPECT_TRUE(beside.tryLock());

  first->unlock();
  EXPECT_TRUE(second.tryLock());
  second.unlock();
  // Taken again so that the reset destroys a lock that is held, with no unlock() before it.
  first->tryLock();
  first.reset();
  EXPECT_TRUE(second.tryLock()) << "ends with its holder";
}

// A holder that is killed gives the lock back: the kernel closes its lock file or its
// connection to the server.
TEST_P(SnapshotLockTest, AKilledHolderGivesItBack) {
  DataBaseConfig mine = config("qm_lock_" + currentTestName());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL ends the child inside pause(), so this destructor does not run and cannot be what
    // frees the lock.
    SnapshotLock held(mine);
    char ok = held.tryLock() ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  // Blocks until the child has reported, so the parent cannot try the lock first.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  SnapshotLock mineToo(mine);
  EXPECT_FALSE(mineToo.tryLock());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(mineToo.tryLock(5s));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SnapshotLockFileTest, RefusesALockFileThatIsASymbolicLink) {
  auto dir = scratchDir("snapshot-lock-link-" + std::to_string(::getpid()));
  DataBaseConfig c;
  c.storageDir = dir.string();
  c.dataBaseName = "tsn-link";
  std::filesystem::path target = dir / "elsewhere.txt";
  // The link dangles, so opening it with creation allowed would make the target appear.
  std::filesystem::create_symlink(target, SnapshotLock::lockFilePath(c));
  SnapshotLock lock(c);
  EXPECT_THROW(lock.tryLock(), DataBaseError);
  EXPECT_FALSE(std::filesystem::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Stores, SnapshotLockTest, ::testing::Values(Store::Sqlite, Store::MySql), storeName);

}  // namespace
}  // namespace qm::db
