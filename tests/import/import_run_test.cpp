#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "import/import_run.h"
#include "import/summary_data.h"
#include "import_test_support.h"
#include "store/snapshot_schema.h"

using namespace qm::import;
using namespace qm::import::testing;

namespace {

const std::string kSqliteName = "tsn-00000000aa-shop";

}  // namespace

// A full import of examples/shop; each test below checks one thing the import wrote.
class ShopFullImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_ = copyShop(tmp_);
    result_ = runImport(store_.db(), settingsFor(shop_, kSqliteName, 2), false, &messages_);
    ASSERT_TRUE(result_.success) << result_.errorMsg;
  }
  std::vector<std::string> rows(const std::string& sql) { return column(store_.db(), sql); }
  bool saidLine(const std::string& line) const {
    return std::find(messages_.begin(), messages_.end(), line) != messages_.end();
  }

  fs::path tmp_ = scratchDir("shop-full");
  fs::path shop_;
  TestStore store_{Store::Sqlite, tmp_, kSqliteName};
  std::vector<std::string> messages_;
  ImportResult result_;
};

TEST_F(ShopFullImportTest, DirectoriesAndFilesGetIdsInByteOrderOfTheirNames) {
  EXPECT_EQ(rows("SELECT name, dir_name, level FROM dir ORDER BY id"),
            (std::vector<std::string>{"/public|/|1", "/src|/|1", "/src/Catalog|/src|2", "/src/Order|/src|2",
                                      "/src/Support|/src|2"}));
  EXPECT_EQ(rows("SELECT name FROM file ORDER BY id"),
            (std::vector<std::string>{"/public/index.php", "/src/Catalog/Category.php", "/src/Catalog/Product.php",
                                      "/src/Catalog/Sellable.php", "/src/Order/Cart.php", "/src/Order/CartLine.php",
                                      "/src/Order/Checkout.php", "/src/Order/OrderStatus.php",
                                      "/src/Support/HasTimestamps.php", "/src/Support/Logger.php",
                                      "/src/Support/Money.php", "/src/Support/functions.php"}));
}

// broken.php does not parse: it is listed and counted, and has no file row.
TEST_F(ShopFullImportTest, AFileThatFailsGetsAnErrorRowAndIsCounted) {
  EXPECT_EQ(rows("SELECT name FROM file_error ORDER BY id"), (std::vector<std::string>{"/public/broken.php"}));
  EXPECT_EQ(result_.stats.errorFileCount, 1);
  EXPECT_TRUE(saidLine(" Number of files with import errors: 1"));
  EXPECT_TRUE(saidLine(" File count: 13"));
}

TEST_F(ShopFullImportTest, DirectoryTotalsSumTheFilesBelowEachDirectory) {
  EXPECT_EQ(rows("SELECT file_count, class_count, enum_count, interface_count, trait_count FROM dir "
                 "WHERE name = '/src'"),
            (std::vector<std::string>{"11|7|2|2|1"}));
}

TEST_F(ShopFullImportTest, TheProjectRowIsCompleted) {
  EXPECT_TRUE(result_.wasFull);
  EXPECT_EQ(rows("SELECT dir, version, is_completed, vendor_dirs FROM project"),
            (std::vector<std::string>{shop_.string() + "|" + qm::kProgramVersion + "|1|/vendor"}));
}

TEST_F(ShopFullImportTest, TheNodeTreeHasOneRootAndItsTypesInTreeOrder) {
  EXPECT_EQ(rows("SELECT id, name, node_type, parent_id, level FROM node WHERE parent_id = 0"),
            (std::vector<std::string>{"1|root|dir|0|1"}));
  EXPECT_EQ(rows("SELECT n.name FROM node n WHERE n.node_type = 'class' ORDER BY n.id"),
            (std::vector<std::string>{"Product", "Cart", "CartLine", "PaymentStep", "Checkout", "EchoLogger",
                                      "Money"}));
}

// Extends, uses and implements rows; a dependency on a class of the project names its file.
TEST_F(ShopFullImportTest, DependenciesAreListedAndCountedOnTheirClass) {
  EXPECT_EQ(rows("SELECT dpc_type, object_name, dpc_object_name, dpc_file_id > 0 FROM dpc "
                 "WHERE dpc_type IN ('E', 'U', 'I') ORDER BY id"),
            (std::vector<std::string>{"E|Checkout|PaymentStep|1", "U|Product|HasTimestamps|0",
                                      "I|Product|Sellable|0", "I|Cart|Countable|0", "I|EchoLogger|Logger|0"}));
  const auto onMoney = rows("SELECT count(*) FROM dpc WHERE dpc_object_type = 'C' AND dpc_object_name = 'Money'");
  ASSERT_EQ(onMoney.size(), 1u);
  EXPECT_EQ(rows("SELECT related_dependency_count FROM class WHERE name = 'Money'"), onMoney);
}

TEST_F(ShopFullImportTest, TheSummaryCountsTheSnapshotAndTheReportGivesTheTimes) {
  EXPECT_EQ(rows("SELECT name, t_value FROM summary WHERE name IN ('File', 'Class', 'Dir', 'Enum') ORDER BY id"),
            (std::vector<std::string>{"Dir|5", "File|12", "Class|7", "Enum|2"}));
  EXPECT_EQ(result_.report().substr(0, 19), "Time reading files ");
}

// Jobs 0 follows the cores the process may run on (as taskset sets them), not the machine's.
TEST(ImportRunTest, JobsZeroMeansOneWorkerPerUsableCore) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &original)) cpus.push_back(c);
  fs::path tmp = scratchDir("shop-jobs");
  fs::path shop = copyShop(tmp);
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  for (size_t n : {size_t{1}, size_t{2}}) {
    if (cpus.size() < n) continue;
    SCOPED_TRACE(n);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(usableCoreCount(), static_cast<int>(n));
    ImportResult result = runImport(store.db(), settingsFor(shop, kSqliteName, 0), false);
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    ASSERT_TRUE(result.success) << result.errorMsg;
    EXPECT_EQ(result.stats.jobs, static_cast<int>(n));
  }
  EXPECT_EQ(usableCoreCount(), static_cast<int>(cpus.size()));
}

TEST(ImportRunTest, ReportRoundsSecondsHalfToEven) {
  ImportResult result;
  result.stats.timeInMsReadingFiles = 500;
  result.stats.timeInMsImportFiles = 1500;
  result.stats.timeInMsBuildingDpc = 2499;
  result.stats.timeInMsCalculatingDpcCount = 2500;
  result.stats.totalTimeInMs = 7000;
  EXPECT_EQ(result.report(),
            "Time reading files 0 seconds\r\nTime importing files 2 seconds\r\nTime building dpc 2 seconds\r\n"
            "Time calculating dcp count 2 seconds\r\nTotal time 7 seconds");
}

// examples/shop, imported in full; each test edits it and runs an update.
class ShopUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shop_ = copyShop(tmp_);
    // Same size as the Monet version below, other bytes.
    writeFile(shop_ / "src/Support/Money.php", kMoney);
    ASSERT_TRUE(runImport(db(), settings(), false).success);
  }
  TestImportSettings settings() const { return settingsFor(shop_, kSqliteName, 2); }
  qm::db::DataBase& db() { return store_.db(); }
  std::vector<std::string> rows(const std::string& sql) { return column(db(), sql); }
  // Runs an update and keeps what it said.
  ImportResult update() {
    ImportResult result = runImport(db(), settings(), true, &messages_);
    EXPECT_TRUE(result.success) << result.errorMsg;
    EXPECT_FALSE(result.wasFull);
    return result;
  }
  bool saidLine(const std::string& line) const {
    return std::find(messages_.begin(), messages_.end(), line) != messages_.end();
  }

  static inline const std::string kMoney = "<?php\n\nnamespace Shop\\Support;\n\nclass Money\n{\n}\n";
  static inline const std::string kMonet = "<?php\n\nnamespace Shop\\Support;\n\nclass Monet\n{\n}\n";

  fs::path tmp_ = scratchDir("shop-update");
  fs::path shop_;
  TestStore store_{Store::Sqlite, tmp_, kSqliteName};
  std::vector<std::string> messages_;
};

// The file with a fault is unchanged too, by its error row's size and digest: nothing is read
// again and its row stays.
TEST_F(ShopUpdateTest, NothingChangedReadsNoFileAndKeepsTheErrorRow) {
  ImportResult unchanged = update();
  EXPECT_EQ(messages_, (std::vector<std::string>{" No changed files found"}));
  EXPECT_EQ(unchanged.stats.fileCount, 0);
  EXPECT_EQ(rows("SELECT name FROM file_error"), (std::vector<std::string>{"/public/broken.php"}));
}

TEST_F(ShopUpdateTest, ARemovedFileWithAFaultLosesItsErrorRow) {
  fs::remove(shop_ / "public/broken.php");
  update();
  update();
  EXPECT_EQ(messages_, (std::vector<std::string>{" No changed files found", " No changed files found"}));
  EXPECT_TRUE(rows("SELECT name FROM file_error").empty());
}

TEST_F(ShopUpdateTest, AnEditOfTheSameSizeIsFoundByItsDigest) {
  writeFile(shop_ / "src/Support/Money.php", kMonet);
  update();
  EXPECT_TRUE(saidLine(" Changed file count: 1"));
  EXPECT_EQ(rows("SELECT name FROM class WHERE name IN ('Money', 'Monet') ORDER BY id"),
            (std::vector<std::string>{"Monet"}));
  EXPECT_EQ(rows("SELECT count(*) FROM node WHERE node_type = 'class' AND name = 'Monet'"),
            (std::vector<std::string>{"1"}));
}

TEST_F(ShopUpdateTest, ARemovedFileTakesItsRowsAlong) {
  fs::remove(shop_ / "src/Order/CartLine.php");
  update();
  EXPECT_EQ(rows("SELECT count(*) FROM file WHERE name = '/src/Order/CartLine.php'"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM class WHERE name = 'CartLine'"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM method WHERE object_name = 'CartLine'"), (std::vector<std::string>{"0"}));
}

// The removed types take their interface implementations along; the vanished directory loses
// its rows.
TEST_F(ShopUpdateTest, ARemovedDirectoryTakesItsTypesAndItsRowsAlong) {
  fs::remove_all(shop_ / "src/Catalog");
  update();
  EXPECT_EQ(rows("SELECT interface_name FROM interface_implement ORDER BY id"),
            (std::vector<std::string>{"Countable", "Logger"}));
  EXPECT_EQ(rows("SELECT name FROM dir ORDER BY id"),
            (std::vector<std::string>{"/public", "/src", "/src/Order", "/src/Support"}));
  EXPECT_EQ(rows("SELECT count(*) FROM node WHERE node_type = 'dir' AND name = 'Catalog'"),
            (std::vector<std::string>{"0"}));
}

// Edits of every kind in one update: only the new and the changed file are read, the file with
// a fault keeps its row, a new directory comes after the kept ones, and the summary counts the
// files that are left.
TEST_F(ShopUpdateTest, SeveralEditsAtOnceReadOnlyTheNewAndChangedFiles) {
  writeFile(shop_ / "public/broken.php", "<?php\nclass Broken {\n  function f() { return (1; }\n}\n");
  ASSERT_TRUE(runImport(db(), settings(), false).success);
  writeFile(shop_ / "src/Support/Money.php", kMonet);
  fs::remove(shop_ / "src/Order/CartLine.php");
  writeFile(shop_ / "src/Extra/Tool.php", "<?php\nfunction tool(): void {}\n");
  fs::remove_all(shop_ / "src/Catalog");
  update();
  // Money.php and Tool.php; broken.php is as it was.
  EXPECT_TRUE(saidLine(" Changed file count: 2"));
  EXPECT_EQ(rows("SELECT name FROM class WHERE name IN ('Money', 'Monet', 'CartLine') ORDER BY id"),
            (std::vector<std::string>{"Monet"}));
  EXPECT_EQ(rows("SELECT name FROM file_error"), (std::vector<std::string>{"/public/broken.php"}));
  EXPECT_EQ(rows("SELECT name FROM dir WHERE name = '/src/Extra'"), (std::vector<std::string>{"/src/Extra"}));
  EXPECT_EQ(rows("SELECT name FROM dir ORDER BY id"),
            (std::vector<std::string>{"/public", "/src", "/src/Order", "/src/Support", "/src/Extra"}));
  EXPECT_EQ(rows("SELECT t_value FROM summary WHERE name = 'File'"), (std::vector<std::string>{"9"}));
}

TEST(ImportRunTest, UnreadableOrVanishedFilesGetErrorRowsAndTheRunGoesOn) {
  fs::path tmp = scratchDir("unreadable");
  fs::path dir = tmp / "proj";
  writeFile(dir / "a.php", "<?php\nclass A {}\n");
  // Reading this process's memory at offset 0 fails with an I/O error for any user.
  fs::create_symlink("/proc/self/mem", dir / "b.php");
  writeFile(dir / "c.php", "<?php\nclass C {}\n");
  writeFile(dir / "d.php", "<?php\nclass D {}\n");
  // Not PHP at all: an error row, not a failed run.
  writeFile(dir / "e.php", std::string("\x00\xff\xfe<?php \x01 { ( [ \"", 16));
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  auto runSettings = settingsFor(dir, kSqliteName, 1);
  ImportRun run(runSettings, store.db());
  ImportOptions options = optionsFor(runSettings, false);
  // d.php vanishes between listing and reading.
  options.events.onStart = [&](ImportPhase phase, int) {
    if (phase == ImportPhase::ParseFiles) fs::remove(dir / "d.php");
  };
  std::atomic<bool> stop{false};
  options.stop = &stop;
  ImportResult result = run.execute(options);
  ASSERT_TRUE(result.success) << result.errorMsg;
  EXPECT_EQ(result.stats.errorFileCount, 3);
  EXPECT_EQ(column(store.db(), "SELECT name, error_msg FROM file_error ORDER BY id"),
            (std::vector<std::string>{"/b.php|Input/output error", "/d.php|No such file or directory",
                                      "/e.php|No PHP opening tag was found on the first line."}));
  EXPECT_EQ(column(store.db(), "SELECT name FROM file ORDER BY id"), (std::vector<std::string>{"/a.php", "/c.php"}));
}

TEST(ImportRunTest, AStoppedFirstImportLeavesNoSnapshotAndTheNextUpdateIsFull) {
  fs::path tmp = scratchDir("stop");
  fs::path shop = copyShop(tmp);
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  auto settings = settingsFor(shop, kSqliteName, 2);
  ImportRun run(settings, store.db());
  ImportOptions options = optionsFor(settings, false);
  std::atomic<bool> stop{false};
  options.events.onProgress = [&](ImportPhase phase, int index, const std::string&) {
    if (phase == ImportPhase::ParseFiles && index == 3) stop = true;
  };
  options.stop = &stop;
  ImportResult stopped = run.execute(options);
  EXPECT_FALSE(stopped.success);
  EXPECT_TRUE(stopped.stopped);
  // There was no earlier snapshot to keep, and none of the stopped run's rows were kept.
  EXPECT_FALSE(stopped.earlierSnapshotKept);
  std::vector<std::string> tables;
  store.db().getTableNames(tables);
  EXPECT_TRUE(tables.empty());
  EXPECT_FALSE(run.hasValidSnapshot());

  ImportResult next = runImport(store.db(), settings, true);
  ASSERT_TRUE(next.success) << next.errorMsg;
  EXPECT_TRUE(next.wasFull);
  EXPECT_EQ(column(store.db(), "SELECT is_completed FROM project"), (std::vector<std::string>{"1"}));
}

TEST(ImportRunTest, AMissingProjectDirectoryFailsTheRun) {
  fs::path tmp = scratchDir("missing");
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  ImportResult result = runImport(store.db(), settingsFor(tmp / "gone", kSqliteName, 1), false);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.errorMsg, "Project directory not found");
}

// Blank entries are skipped; each missing one is listed on a line of its own.
TEST(ImportRunTest, MissingVendorDirectoriesAreListed) {
  fs::path tmp = scratchDir("missing-vendor");
  fs::create_directories(tmp / "proj/lib");
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  auto settings = settingsFor(tmp / "proj", kSqliteName, 1);
  settings.vendorDirs = "/lib\r\n/ext/a\r\n\r\n/ext/b";
  EXPECT_EQ(ImportRun(settings, store.db()).missingVendorDirs(), "/ext/a\r\n/ext/b\r\n");
}

// A full run without PHP files ends after listing them: no tree, no summary, and no valid
// snapshot for the next run to take.
TEST(ImportRunTest, AFullImportWithoutFilesEndsThereNotCompleted) {
  fs::path tmp = scratchDir("no-files");
  writeFile(tmp / "proj/docs/readme.txt", "nothing to parse\n");
  TestStore store(Store::Sqlite, tmp, kSqliteName);
  auto settings = settingsFor(tmp / "proj", kSqliteName, 1);
  ImportRun run(settings, store.db());
  ImportOptions options = optionsFor(settings, false);
  std::vector<ImportPhase> phases;
  std::vector<std::string> found;
  options.events.onStart = [&](ImportPhase phase, int) { phases.push_back(phase); };
  options.events.onFoundPath = [&](const std::string& text) {
    if (!text.empty() && text[0] == ' ') found.push_back(text);
  };
  std::atomic<bool> stop{false};
  options.stop = &stop;
  ImportResult result = run.execute(options);
  EXPECT_TRUE(result.success) << result.errorMsg;
  EXPECT_EQ(found, std::vector<std::string>{" No files found"});
  EXPECT_EQ(phases, std::vector<ImportPhase>{ImportPhase::FindFiles});
  EXPECT_EQ(column(store.db(), "SELECT is_completed FROM project"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(column(store.db(), "SELECT count(*) FROM summary"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(column(store.db(), "SELECT count(*) FROM dir"), (std::vector<std::string>{"0"}));
  std::vector<std::string> tables;
  store.db().getTableNames(tables);
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "node"), 0);
  EXPECT_FALSE(run.hasValidSnapshot());
}

class ImportDeterminismTest : public ::testing::TestWithParam<Store> {};

TEST_P(ImportDeterminismTest, SameRowsAndIdsForAnyNumberOfJobs) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "det-mysql" : "det-sqlite");
  fs::path shop = copyShop(tmp);
  // More files than workers and window, of uneven size, so results arrive out of order.
  for (int i = 0; i < 60; ++i) {
    std::string body = "<?php\nnamespace Gen\\M" + std::to_string(i % 7) + ";\nclass G" + std::to_string(i) +
                       " extends \\Shop\\Support\\Money {\n";
    for (int m = 0; m < (i * 13) % 40; ++m)
      body += "  public function m" + std::to_string(m) + "(int $a, ?G0 $g): ?string { if ($a > " +
              std::to_string(m) + ") { return \"s" + std::to_string(m) + "\"; } foreach ([1,2] as $x) { $y = $x; } "
              "return null; }\n";
    writeFile(shop / ("gen/d" + std::to_string(i % 5) + "/G" + std::to_string(i) + ".php"), body + "}\n");
  }
  std::vector<std::vector<std::string>> dumps;
  for (int jobs : {1, 4}) {
    std::string name = "qm_h8_det_" + std::to_string(jobs);
    if (GetParam() == Store::Sqlite) name = "tsn-00000000b" + std::to_string(jobs) + "-det";
    TestStore store(GetParam(), tmp, name);
    ImportResult result = runImport(store.db(), settingsFor(shop, name, jobs), false);
    ASSERT_TRUE(result.success) << result.errorMsg;
    dumps.push_back(dumpSnapshot(store.db()));
  }
  ASSERT_GT(dumps[0].size(), 1000u);
  ASSERT_EQ(dumps[0].size(), dumps[1].size());
  for (size_t i = 0; i < dumps[0].size(); ++i) ASSERT_EQ(dumps[0][i], dumps[1][i]) << "row " << i;
}

// The summary the run counts beside the tree and the dependencies, or an update works out from
// the stored one, is the one a plain refill writes afterwards, row for row, ids and order
// included, after a full import and after updates that add, change and remove files and
// folders; the ids run from 1 in both stores, although a server's counter goes on after a DELETE.
TEST_P(ImportDeterminismTest, SummaryEqualsAPlainRefill) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "summary-mysql" : "summary-sqlite");
  fs::path shop = copyShop(tmp);
  std::string name = GetParam() == Store::MySql ? "qm_h8_summary" : "tsn-00000000b9-summary";
  TestStore store(GetParam(), tmp, name);
  auto& db = store.db();
  auto summary = [&] { return column(db, "SELECT id, name, t_value, p_value, v_value FROM summary ORDER BY id"); };
  const std::vector<std::function<void()>> edits = {
      [] {},
      [&] { writeFile(shop / "src/Extra/More.php", "<?php\nclass More {}\nfunction more() {}\n"); },
      [&] {
        writeFile(shop / "src/Order/Cart.php", "<?php\nnamespace Shop\\Order;\nclass Cart { public $a; }\n");
        fs::remove_all(shop / "src/Catalog");
        fs::remove(shop / "public/index.php");
      }};
  for (size_t run = 0; run < edits.size(); ++run) {
    edits[run]();
    ImportResult result = runImport(db, settingsFor(shop, name, 2), run > 0);
    ASSERT_TRUE(result.success) << result.errorMsg;
    ASSERT_EQ(result.wasFull, run == 0);
    auto counted = summary();
    ASSERT_EQ(counted.size(), 22u);
    EXPECT_EQ(counted.front().substr(0, 2), "1|") << "run " << run;
    EXPECT_EQ(counted.back().substr(0, 3), "22|") << "run " << run;
    updateSummaryData(db, true);
    EXPECT_EQ(counted, summary()) << "run " << run;
  }
}

// A table the counting aside fails on: the refill's own connection does it all again, in
// order, and the table's statement fails there as it would in a plain refill.
// A refill statement that fails reaches the caller, whether the counting aside or the plain
// refill meets it; only the node table's statement, which cannot count, is swallowed.
TEST_P(ImportDeterminismTest, SummaryRefillStatementErrorsReachTheCaller) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "summary-fail-mysql" : "summary-fail-sqlite");
  fs::path shop = copyShop(tmp);
  std::string name = GetParam() == Store::MySql ? "qm_h8_summary_fail" : "tsn-00000000ba-summary";
  TestStore store(GetParam(), tmp, name);
  auto& db = store.db();
  ASSERT_TRUE(runImport(db, settingsFor(shop, name, 1), false).success);
  auto summary = [&] { return column(db, "SELECT name, t_value, p_value, v_value FROM summary ORDER BY id"); };
  std::int64_t errors = db.statementErrorCount();
  updateSummaryData(db, true);
  auto plain = summary();
  ASSERT_EQ(plain.size(), 22u);
  EXPECT_EQ(db.statementErrorCount(), errors + 1);  // the node table's

  db.execSql("ALTER TABLE " + db.quoteIdentifier("string") + " DROP COLUMN is_vendor");
  EXPECT_THROW(updateSummaryData(db, true), qm::db::DataBaseError);
  for (bool hasOldRows : {true, false}) {
    if (!hasOldRows) db.execute("DELETE FROM summary");
    SummaryRefill refill(db, hasOldRows);
    EXPECT_THROW(refill.finish(db), qm::db::DataBaseError) << hasOldRows;
  }
}

// The node table in id order, with code_file_id naming its file instead of its id: an update
// gives new files ids after the kept ones, yet must place them as a full import does.
std::vector<std::string> nodesByFileName(qm::db::DataBase& db) {
  std::map<std::string, std::string> fileNames;
  for (const std::string& row : column(db, "SELECT id, name FROM file")) {
    const auto bar = row.find('|');
    fileNames[row.substr(0, bar)] = row.substr(bar + 1);
  }
  std::vector<std::string> nodes;
  auto cursor = db.openQuery("SELECT * FROM node ORDER BY id");
  while (cursor->next()) {
    std::string row;
    for (int c = 0; c < cursor->columnCount(); ++c) {
      std::string value = cursor->isNull(c) ? std::string("<null>") : std::string(cursor->text(c));
      const std::string name = cursor->columnName(c);
      if (name == "code_file_id" && fileNames.count(value)) value = fileNames[value];
      row += value + "|";
    }
    nodes.push_back(row);
  }
  return nodes;
}

// After an update a directory's subdirectories and files stand in the tree by name, in byte
// order (upper case, then "_", then lower case, then non-ASCII), which is the id order of a
// full import: the tree is a full import's of the same files.
TEST_P(ImportDeterminismTest, AnUpdatesNodeTreeIsAFullImportsOfTheSameFiles) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "tree-order-mysql" : "tree-order-sqlite");
  fs::path dir = tmp / "proj";
  int classes = 0;
  auto php = [&](const std::string& name) {
    writeFile(dir / name, "<?php\nclass K" + std::to_string(++classes) + " {\n  public function f() {}\n}\n");
  };
  for (const char* name : {"B.php", "a.php", "c.php", "Zeta/z.php", "sub/Mid.php"}) php(name);
  const bool mysql = GetParam() == Store::MySql;
  TestStore updated(GetParam(), tmp / "updated", mysql ? "qm_tree_order_updated" : "tsn-00000000c1-updated");
  TestStore full(GetParam(), tmp / "full", mysql ? "qm_tree_order_full" : "tsn-00000000c2-full");
  fs::create_directories(tmp / "updated");
  fs::create_directories(tmp / "full");
  ASSERT_TRUE(runImport(updated.db(), settingsFor(dir, updated.name(), 2), false).success);

  for (const char* name : {"A.php", "_x.php", "b.php", "\xC3\x84.php", "Alpha/first.php", "sub/Aa.php", "sub/zz.php", "c.php"})
    php(name);
  fs::remove_all(dir / "Zeta");
  ImportResult update = runImport(updated.db(), settingsFor(dir, updated.name(), 2), true);
  ASSERT_TRUE(update.success) << update.errorMsg;
  ASSERT_FALSE(update.wasFull);
  ImportResult fresh = runImport(full.db(), settingsFor(dir, full.name(), 2), false);
  ASSERT_TRUE(fresh.success) << fresh.errorMsg;

  // The update did number its files otherwise, or the comparison would show nothing.
  ASSERT_NE(column(updated.db(), "SELECT name FROM file ORDER BY id"),
            column(full.db(), "SELECT name FROM file ORDER BY id"));
  EXPECT_EQ(column(full.db(), "SELECT n.name FROM node n WHERE n.node_type = 'file' AND n.level = 2 ORDER BY n.id"),
            (std::vector<std::string>{"A.php", "B.php", "_x.php", "a.php", "b.php", "c.php", "\xC3\x84.php"}));
  const auto expected = nodesByFileName(full.db());
  const auto actual = nodesByFileName(updated.db());
  ASSERT_GT(expected.size(), 20u);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "node " << i;
}

INSTANTIATE_TEST_SUITE_P(Stores, ImportDeterminismTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::Sqlite ? "Sqlite" : "MySql"; });

TEST(ImportRunTest, LostServerConnectionStopsTheRunAndTheNextUpdateIsFull) {
  QM_REQUIRE_MYSQL_SERVER(server);
  (void)server;
  fs::path tmp = scratchDir("lost-server");
  fs::path shop = copyShop(tmp);
  TestStore other(Store::MySql, tmp, "qm_h8_lost_other");
  TestStore store(Store::MySql, tmp, "qm_h8_lost");
  // Another snapshot on the same server, which the failing run must not touch.
  ASSERT_TRUE(runImport(other.db(), settingsFor(shop, other.name(), 1), false).success);
  auto before = dumpSnapshot(other.db());

  auto settings = settingsFor(shop, store.name(), 2);
  ImportRun run(settings, store.db());
  ImportOptions options = optionsFor(settings, false);
  ASSERT_FALSE(run.hasValidSnapshot());
  auto id = column(store.db(), "SELECT CONNECTION_ID()");
  ASSERT_EQ(id.size(), 1u);
  // The server ends the import's session in the middle of the file phase.
  options.events.onProgress = [&](ImportPhase phase, int index, const std::string&) {
    if (phase == ImportPhase::ParseFiles && index == 4) other.db().execSql("KILL " + id[0]);
  };
  std::atomic<bool> stop{false};
  options.stop = &stop;
  ImportResult result = run.execute(options);
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.stopped);
  EXPECT_FALSE(result.errorMsg.empty());

  EXPECT_EQ(dumpSnapshot(other.db()), before);
  EXPECT_FALSE(run.hasValidSnapshot());
  ImportResult next = runImport(store.db(), settings, true);
  ASSERT_TRUE(next.success) << next.errorMsg;
  EXPECT_TRUE(next.wasFull);
}

TEST(ImportRunTest, FullImportIntoAServerLeavesEveryFileTableIndexBuilt) {
  QM_REQUIRE_MYSQL_SERVER(server);
  (void)server;
  fs::path tmp = scratchDir("server-indexes");
  fs::path shop = copyShop(tmp);
  TestStore store(Store::MySql, tmp, "qm_h8_indexes");
  // The second run finds the tables of the first and creates them anew.
  for (int run = 0; run < 2; ++run) {
    ImportResult result = runImport(store.db(), settingsFor(shop, store.name(), 2), false);
    ASSERT_TRUE(result.success) << result.errorMsg;
    for (const auto& index : qm::store::fileStageIndexes()) {
      if (index.tableName == "node" || index.tableName == "dpc") continue;
      std::string columns;
      for (const auto& c : index.index.columns) columns += (columns.empty() ? "" : ",") + c;
      auto found = column(store.db(),
                          "SELECT GROUP_CONCAT(column_name ORDER BY seq_in_index) FROM information_schema.statistics "
                          "WHERE table_schema = DATABASE() AND table_name = '" + index.tableName +
                              "' AND index_name = '" + index.index.name + "'");
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0], columns) << index.tableName << "." << index.index.name << " in run " << run;
    }
    // The name keys, added after the rows, come first among the keys as in the classic
    // CREATE TABLE text.
    for (const auto& table : qm::store::snapshotTables()) {
      if (!table.hasNameKey()) continue;
      auto created = store.db().openQuery("SHOW CREATE TABLE `" + table.tableName + "`");
      ASSERT_TRUE(created->next()) << table.tableName;
      const std::string sql(created->text(1));
      EXPECT_NE(sql.find("  KEY `name` (`name`)"), std::string::npos) << table.tableName << " in run " << run;
      EXPECT_EQ(sql.find("  KEY "), sql.find("  KEY `name`")) << table.tableName << " in run " << run;
    }
  }
}
