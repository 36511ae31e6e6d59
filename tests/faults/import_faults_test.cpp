// The import under faults: the program killed, the server killed, a full disk, a statement
// the store refuses, two runs at once. Whatever the fault, the next run must end with exactly
// the rows a clean run of its kind leaves: a run that did not finish is never taken as a
// valid snapshot.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "db/snapshot_lock.h"
#include "fault_test_support.h"
#include "import/cli_runner.h"

namespace qm::faults {
namespace {

constexpr int kFiles = 150;

struct KillPoint {
  const char* phase;
  int index;
};
// Each phase as it starts, and the file phase part way through (an update reads about twenty
// entries).
const KillPoint kKillPoints[] = {{"find", 0}, {"parse", 0}, {"parse", 8}, {"node", 0}, {"dpc", 0}, {"counts", 0}};

bool phaseNamed(const char* name, ImportPhase phase) {
  static const std::pair<const char*, ImportPhase> kNames[] = {{"find", ImportPhase::FindFiles},
                                                               {"parse", ImportPhase::ParseFiles},
                                                               {"node", ImportPhase::NodeTree},
                                                               {"dpc", ImportPhase::DpcRows},
                                                               {"counts", ImportPhase::DpcCounts}};
  for (const auto& [n, p] : kNames)
    if (std::string(n) == name) return p == phase;
  return false;
}

// Makes the starting point of a faulted run: the first version imported, then the tree of
// the run (the edited version for both modes, so the update has changes to make).
void prepareRun(const StoreAddress& at, const fs::path& project, const std::string& name) {
  dropDatabase(at, name);
  writeProject(project, kFiles, false);
  ASSERT_TRUE(importInto(at, project, name, false).success);
  writeProject(project, kFiles, true);
}

// The next update after a fault: it succeeds, and its rows are a clean run's. Only a fault
// before the first change leaves a valid snapshot, which the update then updates.
void expectRecovered(const StoreAddress& at, const fs::path& project, const std::string& name, const CleanRuns& clean,
                     std::optional<bool> expectFull) {
  {
    // A killed run's lock ends with its server session, once the server notices the lost
    // connection; a busy server may take a moment.
    db::DataBaseConfig config = at.config();
    config.dataBaseName = name;
    db::SnapshotLock lock(config);
    ASSERT_TRUE(lock.tryLock(std::chrono::seconds(60)));
  }
  ImportResult next = importInto(at, project, name, true);
  ASSERT_TRUE(next.success) << next.errorMsg;
  if (expectFull) {
    EXPECT_EQ(next.wasFull, *expectFull);
  }
  EXPECT_EQ(dumpOf(at, name), next.wasFull ? clean.full : clean.updated) << (next.wasFull ? "after a full run" : "after an update");
}

class FaultTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    tmp_ = scratchDir(std::string("faults-") + (GetParam() == Store::MySql ? "mysql-" : "sqlite-") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
      at_ = sharedServer();
    } else {
      at_.storageDir = (tmp_ / "store").string();
      fs::create_directories(at_.storageDir);
    }
  }
  std::string name(const std::string& tag) const {
    return GetParam() == Store::MySql ? "qm_fault_" + tag : "tsn-00000000fa-" + tag;
  }
  fs::path tmp_;
  StoreAddress at_;
};

TEST_P(FaultTest, ProgramKilledAtEachPhase) {
  fs::path project = tmp_ / "proj";
  const std::string db = name("killed");
  CleanRuns clean = cleanRuns(at_, project, kFiles, db);
  for (bool update : {false, true})
    for (const KillPoint& point : kKillPoints) {
      SCOPED_TRACE(std::string(update ? "update" : "full import") + " killed at " + point.phase + " " +
                   std::to_string(point.index));
      prepareRun(at_, project, db);
      const bool embedded = GetParam() == Store::Sqlite;
      const auto bytesBefore = embedded ? snapshotFileBytes(at_, db) : std::vector<std::string>{};
      std::vector<std::string> args{project.string(), db, update ? "update" : "full", point.phase,
                                    std::to_string(point.index)};
      if (embedded) args.push_back(at_.storageDir);
      qm::testing::CliRun child = qm::testing::runProgram(QM_FAULT_CHILD_PATH, args, tmp_ / "child");
      ASSERT_EQ(child.exitCode, 128 + SIGKILL) << child.err;
      // A full import into the embedded store writes a new file beside the snapshot: killed,
      // it leaves the earlier snapshot untouched, and the next update updates that.
      const bool keptEarlier = embedded && !update;
      if (keptEarlier) {
        EXPECT_EQ(snapshotFileBytes(at_, db), bytesBefore);
      }
      bool beforeAnyChange = update && std::string(point.phase) == "find";
      expectRecovered(at_, project, db, clean, !beforeAnyChange && !keptEarlier);
    }
  dropDatabase(at_, db);
}

// A statement the store refuses, at each step that changes snapshot rows: the run stops with
// the store's message, and the snapshot is no longer taken as valid.
TEST_P(FaultTest, ARefusedStatementStopsTheRun) {
  fs::path project = tmp_ / "proj";
  const std::string db = name("refused");
  CleanRuns clean = cleanRuns(at_, project, kFiles, db);
  struct Refusal {
    const char* step;
    const char* event;
    const char* table;
  } refusals[] = {{"removal", "DELETE", "method_call"},
                  {"file phase", "INSERT", "file"},
                  {"dependency counts", "UPDATE", "class"},
                  {"summary", "INSERT", "summary"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.step);
    prepareRun(at_, project, db);
    db::DataBase conn(at_.config());
    ASSERT_TRUE(conn.connect());
    conn.setDatabaseName(db);
    std::string on = std::string(r.event) + " ON " + conn.quoteIdentifier(r.table);
    conn.execute(GetParam() == Store::MySql
                     ? "CREATE TRIGGER qm_fault BEFORE " + on +
                           " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected fault'"
                     : "CREATE TRIGGER qm_fault BEFORE " + on + " BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    ImportResult failed = importInto(at_, project, db, true);
    EXPECT_FALSE(failed.success);
    EXPECT_NE(failed.errorMsg.find("injected fault"), std::string::npos) << failed.errorMsg;
    conn.execute("DROP TRIGGER qm_fault");
    ImportRun check(settingsFor(project, db, 1), conn);
    EXPECT_FALSE(check.hasValidSnapshot());
    expectRecovered(at_, project, db, clean, true);
  }
  dropDatabase(at_, db);
}

// A full import into the embedded store that is stopped or fails deletes the file it wrote
// and leaves the earlier snapshot exactly as it was: the same bytes, valid, and updated by the
// next run. One that completes replaces it.
// Only the embedded store writes a full import beside the snapshot; a server's writes in place.
class EmbeddedFaultTest : public FaultTest {};

TEST_P(EmbeddedFaultTest, AFullImportThatDoesNotCompleteKeepsTheEarlierSnapshot) {
  fs::path project = tmp_ / "proj";
  const std::string db = name("kept");
  CleanRuns clean = cleanRuns(at_, project, kFiles, db);
  const fs::path newFile = fs::path(at_.storageDir) / (db + ".sqlite.new");
  struct Ending {
    const char* what;
    ImportPhase phase;
    bool injectError;  // a statement of the run fails; otherwise the stop flag ends it
  } endings[] = {{"stopped in the file phase", ImportPhase::ParseFiles, false},
                 {"stopped in the node tree", ImportPhase::NodeTree, false},
                 {"failed in the dependency counts", ImportPhase::DpcCounts, true}};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    prepareRun(at_, project, db);
    const auto bytesBefore = snapshotFileBytes(at_, db);
    const auto rowsBefore = dumpOf(at_, db);
    db::DataBase conn(at_.config());
    ASSERT_TRUE(conn.connect());
    auto runSettings = settingsFor(project, db, 2);
    ImportRun run(runSettings, conn);
    ImportOptions options = optionsFor(runSettings, false);
    std::atomic<bool> stop{false};
    bool ended = false;
    auto end = [&](ImportPhase phase, int index) {
      if (ended || phase != ending.phase || index < 2) return;
      ended = true;
      if (!ending.injectError) {
        stop = true;
        return;
      }
      // The counts update the class rows of the file being written.
      db::DataBaseConfig config = at_.config();
      config.dataBaseName = db;
      config.newFile = db::NewSnapshotFile::Shared;
      db::DataBase writer(config);
      writer.execute("CREATE TRIGGER qm_fault BEFORE UPDATE ON \"class\" BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    };
    options.events.onProgress = [&](ImportPhase phase, int index, const std::string&) { end(phase, index); };
    options.events.onStart = [&](ImportPhase phase, int max) { end(phase, max > 2 ? 2 : 0); };
    options.stop = &stop;
    ImportResult result = run.execute(options);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.stopped, !ending.injectError);
    if (ending.injectError) {
      EXPECT_NE(result.errorMsg.find("injected fault"), std::string::npos) << result.errorMsg;
    }
    EXPECT_TRUE(result.earlierSnapshotKept);
    EXPECT_EQ(result.stopLines().back(), "The earlier snapshot was kept");
    EXPECT_FALSE(fs::exists(newFile));
    EXPECT_EQ(snapshotFileBytes(at_, db), bytesBefore);
    EXPECT_EQ(dumpOf(at_, db), rowsBefore);
    ImportRun check(settingsFor(project, db, 1), conn);
    EXPECT_TRUE(check.hasValidSnapshot());
    expectRecovered(at_, project, db, clean, false);
  }
  // Completed, the new file takes the earlier one's place. A link where the new file goes,
  // which a crafted .code could hold, is removed and never written through.
  const fs::path victim = tmp_ / "victim.sqlite";
  writeFile(victim, "not to be touched");
  fs::create_symlink(victim, newFile);
  ASSERT_TRUE(importInto(at_, project, db, false).success);
  EXPECT_FALSE(fs::exists(fs::symlink_status(newFile)));
  EXPECT_EQ(qm::testing::readFileText(victim), "not to be touched");
  EXPECT_EQ(dumpOf(at_, db), clean.full);
  dropDatabase(at_, db);
}

// A second run while one holds the snapshot's lock touches nothing.
TEST_P(FaultTest, ASecondRunLeavesTheSnapshotToTheFirst) {
  fs::path project = tmp_ / "proj";
  const std::string db = name("second");
  prepareRun(at_, project, db);
  auto before = dumpOf(at_, db);
  db::DataBaseConfig config = at_.config();
  config.dataBaseName = db;
  {
    db::SnapshotLock first(config);
    ASSERT_TRUE(first.tryLock());
    for (bool update : {false, true}) {
      ImportResult second = importInto(at_, project, db, update);
      EXPECT_FALSE(second.success);
      EXPECT_EQ(second.errorMsg, "Another import of this project is running");
    }
    EXPECT_EQ(dumpOf(at_, db), before);
  }
  EXPECT_TRUE(importInto(at_, project, db, true).success);
  dropDatabase(at_, db);
}

INSTANTIATE_TEST_SUITE_P(Stores, FaultTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::Sqlite ? "Sqlite" : "MySql"; });
INSTANTIATE_TEST_SUITE_P(Stores, EmbeddedFaultTest, ::testing::Values(Store::Sqlite),
                         [](const auto&) { return "Sqlite"; });

// The server killed at each phase: a server of the test's own, started again on the same data
// before the next run.
TEST(ServerFaultTest, ServerKilledAtEachPhase) {
  if (std::system("command -v mariadbd >/dev/null 2>&1") != 0) {
    if (::qm::testing::mySqlRequired()) FAIL() << "mariadbd is not installed";
    GTEST_SKIP() << "mariadbd is not installed";
  }
  ThrowawayServer server;
  ASSERT_TRUE(server.ok()) << server.problem();
  StoreAddress at = server.address();
  fs::path project = scratchDir("faults-server-killed") / "proj";
  const std::string db = "qm_fault_server";
  CleanRuns clean = cleanRuns(at, project, kFiles, db);
  for (bool update : {false, true})
    for (const KillPoint& point : kKillPoints) {
      if (std::string(point.phase) == "find") continue;  // nothing of the server is used while listing
      SCOPED_TRACE(std::string(update ? "update" : "full import") + ", server killed at " + point.phase + " " +
                   std::to_string(point.index));
      prepareRun(at, project, db);
      db::DataBase conn(at.config());
      ASSERT_TRUE(conn.connect());
      auto runSettings = settingsFor(project, db, 2);
      ImportRun run(runSettings, conn);
      ImportOptions options = optionsFor(runSettings, update);
      bool killed = false;
      auto killAt = [&](ImportPhase phase, int index) {
        if (!killed && phaseNamed(point.phase, phase) && index >= point.index) {
          server.kill();
          killed = true;
        }
      };
      options.events.onStart = [&](ImportPhase phase, int) { killAt(phase, 0); };
      options.events.onProgress = [&](ImportPhase phase, int index, const std::string&) { killAt(phase, index); };
      std::atomic<bool> stop{false};
      options.stop = &stop;
      ImportResult result = run.execute(options);
      ASSERT_TRUE(killed);
      EXPECT_FALSE(result.success);
      EXPECT_FALSE(result.errorMsg.empty());
      ASSERT_TRUE(server.start()) << server.log();
      expectRecovered(at, project, db, clean, true);
    }
}

// A user who may not delete rows: the update stops where it would delete, instead of
// reporting success over duplicated rows.
TEST(ServerFaultTest, AnUpdateWithoutTheDeleteRightStops) {
  if (std::system("command -v mariadbd >/dev/null 2>&1") != 0) {
    if (::qm::testing::mySqlRequired()) FAIL() << "mariadbd is not installed";
    GTEST_SKIP() << "mariadbd is not installed";
  }
  ThrowawayServer server;
  ASSERT_TRUE(server.ok()) << server.problem();
  StoreAddress at = server.address();
  fs::path project = scratchDir("faults-no-delete") / "proj";
  const std::string db = "qm_fault_nodelete";
  CleanRuns clean = cleanRuns(at, project, kFiles, db);
  prepareRun(at, project, db);
  ASSERT_TRUE(server.sql("CREATE USER 'reader'@'127.0.0.1' IDENTIFIED BY 'no-delete'; "
                         "GRANT SELECT, INSERT, UPDATE, CREATE, DROP, ALTER, INDEX ON " + db +
                         ".* TO 'reader'@'127.0.0.1'; FLUSH PRIVILEGES;"));
  StoreAddress reader = at;
  reader.userName = "reader";
  reader.password = "no-delete";
  ImportResult refused = importInto(reader, project, db, true);
  EXPECT_FALSE(refused.success);
  EXPECT_NE(refused.errorMsg.find("DELETE command denied"), std::string::npos) << refused.errorMsg;
  expectRecovered(at, project, db, clean, true);
}

// The embedded store on a file system that fills up: a full import that runs out of space,
// and an update that does.
TEST(DiskFaultTest, AFullDiskStopsTheRun) {
  fs::path tmp = scratchDir("faults-full-disk");
  fs::path project = tmp / "proj";
  fs::path disk = tmp / "disk";
  fs::create_directories(disk);
  StoreAddress at;
  at.storageDir = disk.string();
  // How much a clean snapshot takes, measured beside.
  StoreAddress beside;
  beside.storageDir = (tmp / "beside").string();
  fs::create_directories(beside.storageDir);
  const std::string db = "tsn-00000000fa-disk";
  CleanRuns clean = cleanRuns(beside, project, kFiles, db);
  ASSERT_TRUE(importInto(beside, project, db, false).success);
  std::uintmax_t size = fs::file_size(fs::path(beside.storageDir) / (db + ".sqlite"));

  auto mountSized = [&](std::uintmax_t bytes, bool remount) {
    std::string options = "size=" + std::to_string(bytes);
    return ::mount("tmpfs", disk.c_str(), "tmpfs", remount ? MS_REMOUNT : 0, options.c_str()) == 0;
  };
  if (!mountSized(size / 2, false)) GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  {
    SCOPED_TRACE("full import on a disk half the snapshot's size");
    ImportResult failed = importInto(at, project, db, false);
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(failed.errorMsg.empty());
    ASSERT_TRUE(mountSized(std::max<std::uintmax_t>(size * 20, 64u << 20), true));
    expectRecovered(at, project, db, clean, true);
  }
  {
    SCOPED_TRACE("update on a disk with a few pages left");
    prepareRun(at, project, db);
    fs::path filler = disk / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      std::string block(4096, 'x');
      while (out.write(block.data(), block.size()) && out.flush()) {
      }
    }
    ASSERT_GT(fs::file_size(filler), 8u * 4096);
    fs::resize_file(filler, fs::file_size(filler) - 8 * 4096);
    ImportResult failed = importInto(at, project, db, true);
    EXPECT_FALSE(failed.success);
    EXPECT_FALSE(failed.errorMsg.empty());
    fs::remove(filler);
    expectRecovered(at, project, db, clean, std::nullopt);
  }
}

// Two imports of one project started through the command line while the first runs: the
// second refuses, a summary and a validation wait or refuse, and the first ends with a clean snapshot.
TEST(ConcurrentRunsTest, TwoImportsOfOneProjectAtOnce) {
  fs::path tmp = scratchDir("faults-two-runs");
  fs::path project = tmp / "proj";
  writeProject(project, 3000, false);
  CliRun init = runCli({"init", project.string(), "--yes"}, tmp / "init");
  ASSERT_EQ(init.exitCode, 0) << init.err;
  std::optional<CliRun> second, summary, validate;
  CliRun first = runCli({"import", project.string(), "--yes", "--jobs", "2"}, tmp / "first",
                        [&](const std::string& err, pid_t) {
                          if (second || err.find("File count: ") == std::string::npos) return;
                          second = runCli({"import", project.string(), "--update"}, tmp / "second");
                          summary = runCli({"summary", project.string()}, tmp / "summary");
                          validate = runCli({"validate", project.string(), "--quiet"}, tmp / "validate");
                        });
  EXPECT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(second) << "the first run ended before the second started";
  EXPECT_EQ(second->exitCode, 2);
  EXPECT_EQ(second->err, "Import stopped\nAnother import of this project is running\n");
  // The summary read the first run's finished snapshot, or refused; never a half-made one.
  if (summary->exitCode == 2)
    EXPECT_EQ(summary->err, "quillmark summary: Another import of this project is running\n");
  else
    EXPECT_EQ(summary->exitCode, 0) << summary->err;
  // So does a validation, which finds results (1) or none (0) on a finished snapshot.
  if (validate->exitCode == 2)
    EXPECT_EQ(validate->err, "quillmark validate: Another import of this project is running\n");
  else
    EXPECT_LE(validate->exitCode, 1) << validate->err;

  std::string name;
  for (const auto& entry : fs::directory_iterator(project / ".code"))
    if (entry.path().extension() == ".sqlite") name = entry.path().stem().string();
  ASSERT_FALSE(name.empty());
  StoreAddress atProject;
  atProject.storageDir = (project / ".code").string();
  StoreAddress beside;
  beside.storageDir = (tmp / "beside").string();
  fs::create_directories(beside.storageDir);
  ASSERT_TRUE(importInto(beside, project, name, false).success);
  EXPECT_EQ(dumpOf(atProject, name), dumpOf(beside, name));
}

}  // namespace
}  // namespace qm::faults
