// Trees and project files that try to hurt the machine or the user's data: special files and
// huge files among the sources, names that are not UTF-8, links that go nowhere or in circles,
// folders that cannot be read, snapshot files that are links, a database name that is not
// ours. Each case checks what the run says and, where the tree can be made clean, that an
// update afterwards leaves exactly the rows of a clean full import.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/cli_run.h"
#include "import/import_test_support.h"
#include "project/app_project.h"

namespace qm::import::testing {
namespace {

namespace fs = std::filesystem;
using qm::testing::CliRun;
using qm::testing::readFileText;

constexpr uid_t kNobody = 65534;

std::string storeTag(Store store) { return store == Store::MySql ? "mysql" : "sqlite"; }

// A database name of the test's own: SQLite files take the project's name form, a server's
// databases are dropped by TestStore.
std::string databaseName(Store store, const std::string& tag, int n) {
  if (store == Store::MySql) return "qm_hostile_" + tag + "_" + std::to_string(n);
  return "tsn-00000000c" + std::to_string(n) + "-" + tag;
}

// The rows of a clean full import of Dir into a fresh database of the same store.
std::vector<std::string> cleanImportRows(Store store, const fs::path& tmp, const fs::path& dir,
                                         const std::string& tag) {
  const std::string name = databaseName(store, tag, 9);
  TestStore clean(store, tmp / "clean-store", name);
  ImportResult result = runImport(clean.db(), settingsFor(dir, name, 1), false);
  EXPECT_TRUE(result.success) << result.errorMsg;
  return dumpSnapshot(clean.db());
}

void expectSameRows(const std::vector<std::string>& actualDump, const std::vector<std::string>& expectedDump) {
  const auto actual = withDpcAsRowSet(actualDump), expected = withDpcAsRowSet(expectedDump);
  ASSERT_GT(expected.size(), 100u) << "the clean import wrote next to nothing";
  for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
    ASSERT_EQ(actual[i], expected[i]) << "row " << i;
  ASSERT_EQ(actual.size(), expected.size());
}

std::vector<std::string> sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool contains(const std::vector<std::string>& messages, const std::string& text) {
  return std::find(messages.begin(), messages.end(), text) != messages.end();
}

class HostileTreeTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
  }
};

// Only regular files are read: a device, a FIFO or a socket named *.php gets a file_error row
// and never blocks or floods the run; a file over the size limit is decided from its size.
TEST_P(HostileTreeTest, SpecialAndHugeFilesGetAnErrorRowWithoutBeingRead) {
  const Store store = GetParam();
  const fs::path tmp = scratchDir("hostile-special-" + storeTag(store));
  const fs::path shop = copyShop(tmp);
  ASSERT_EQ(::mkfifo((shop / "src/pipe.php").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", shop / "src/zero.php");
  // A socket's inode, as a bound socket leaves it (binding is limited to short paths).
  ASSERT_EQ(::mknod((shop / "src/sock.php").c_str(), S_IFSOCK | 0644, 0), 0);
  // 3 GiB without a byte on disk: read whole it would take the memory, its size the 32 bits.
  { std::ofstream(shop / "big.php"); }
  fs::resize_file(shop / "big.php", std::uintmax_t{3} << 30);
  // A link to a regular file outside the tree is read like the file.
  writeFile(tmp / "outside/Linked.php", "<?php\nnamespace Shop;\nclass Linked extends Support\\Money {}\n");
  fs::create_symlink(tmp / "outside/Linked.php", shop / "src/Linked.php");

  const std::string name = databaseName(store, "special", 1);
  TestStore target(store, tmp / "store", name);
  ImportResult result = runImport(target.db(), settingsFor(shop, name, 2), false);
  ASSERT_TRUE(result.success) << result.errorMsg;
  EXPECT_EQ(sorted(column(target.db(),
                          "SELECT name, error_msg, md5, size FROM file_error WHERE name IN "
                          "('/big.php', '/src/pipe.php', '/src/sock.php', '/src/zero.php')")),
            (std::vector<std::string>{"/big.php|File size (3145728kB) larger then the project limit of 500kB||"
                                      "2147483647",
                                      "/src/pipe.php|Not a regular file (FIFO)||0",
                                      "/src/sock.php|Not a regular file (socket)||0",
                                      "/src/zero.php|Not a regular file (character device)||0"}));
  EXPECT_EQ(column(target.db(), "SELECT count(*) FROM class WHERE name = 'Linked'"), std::vector<std::string>{"1"});
  EXPECT_LT(result.stats.bytesRead, 1 << 20) << "the huge file was read";

  for (const char* hostile : {"src/pipe.php", "src/zero.php", "src/sock.php", "big.php"}) fs::remove(shop / hostile);
  result = runImport(target.db(), settingsFor(shop, name, 2), true);
  ASSERT_TRUE(result.success) << result.errorMsg;
  expectSameRows(dumpSnapshot(target.db()), cleanImportRows(store, tmp, shop, "special"));
}

// Names that are not UTF-8, or that hold "\", are stored in one converted form, folders and
// files alike: a server takes them, the folder totals find their files, and an update finds
// every file unchanged.
TEST_P(HostileTreeTest, NamesThatAreNotUtf8AreStoredAndComparedInOneForm) {
  const Store store = GetParam();
  const fs::path tmp = scratchDir("hostile-names-" + storeTag(store));
  const fs::path shop = copyShop(tmp);
  fs::remove(shop / "public/broken.php");  // a file error is read again by every update
  writeFile(shop / "d\xe9j\xe0/Old.php", "<?php\nnamespace Legacy;\nclass Old {}\n");
  writeFile(shop / "\xc3\xbc/caf\xe9.php", "<?php\nnamespace Legacy;\nclass Cafe {}\n");
  writeFile(shop / "back\\slash.php", "<?php\nclass Slash {}\n");

  const std::string name = databaseName(store, "names", 1);
  TestStore target(store, tmp / "store", name);
  ImportResult result = runImport(target.db(), settingsFor(shop, name, 2), false);
  ASSERT_TRUE(result.success) << result.errorMsg;
  EXPECT_EQ(sorted(column(target.db(), "SELECT name, class_count FROM dir WHERE class_count > 0 AND level = 1")),
            (std::vector<std::string>{"/d\xc3\xa9j\xc3\xa0|1", "/src|7", "/\xc3\xbc|1"}));
  EXPECT_EQ(sorted(column(target.db(), "SELECT name, dir_name FROM file WHERE namespace IN ('Legacy', '-global-') AND "
                                       "name NOT LIKE '/public/%'")),
            (std::vector<std::string>{"/back/slash.php|/back", "/d\xc3\xa9j\xc3\xa0/Old.php|/d\xc3\xa9j\xc3\xa0",
                                      "/\xc3\xbc/caf\xc3\xa9.php|/\xc3\xbc"}));
  const std::vector<std::string> imported = dumpSnapshot(target.db());

  std::vector<std::string> messages;
  result = runImport(target.db(), settingsFor(shop, name, 2), true, &messages);
  ASSERT_TRUE(result.success) << result.errorMsg;
  EXPECT_TRUE(contains(messages, " No changed files found"));
  EXPECT_EQ(result.stats.fileCount, 0) << "unchanged files were read again";
  expectSameRows(dumpSnapshot(target.db()), imported);
  expectSameRows(imported, cleanImportRows(store, tmp, shop, "names"));
}

INSTANTIATE_TEST_SUITE_P(Stores, HostileTreeTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::MySql ? "MySql" : "Sqlite"; });

// The command line on a project of the test's own, with the embedded store. As root the
// program runs as an unprivileged user, so that a folder without permissions is unreadable.
class HostileProject {
 public:
  explicit HostileProject(const std::string& tag) : tmp_(scratchDir("hostile-" + tag)), shop_(copyShop(tmp_)) {}

  const fs::path& tmp() const { return tmp_; }
  const fs::path& dir() const { return shop_; }

  CliRun run(std::vector<std::string> args, bool unprivileged = false) const {
    args.insert(args.begin(), {"--config", (tmp_ / "config.ini").string()});
    qm::testing::RunOptions options;
    options.env = {{"QUILLMARK_DB_PASSWORD", std::nullopt}};
    if (unprivileged && ::geteuid() == 0) {
      options.user = kNobody;
      for (const auto& entry : fs::recursive_directory_iterator(tmp_))
        if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << entry.path();
      if (::chown(tmp_.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << tmp_;
    }
    return qm::testing::runProgram(QM_CLI_PATH, args, tmp_ / "run", options);
  }
  CliRun init() const { return run({"init", shop_.string(), "--yes"}); }

  std::string databaseName() const {
    project::AppProject project;
    project.setDir(shop_.string());
    EXPECT_EQ(project.loadProject(), "");
    return project.dataBaseName();
  }
  std::vector<std::string> snapshotRows() const {
    db::DataBaseConfig config;
    config.storageDir = (shop_ / ".code").string();
    db::DataBase db(config);
    EXPECT_TRUE(db.connect());
    db.setDatabaseName(databaseName());
    return dumpSnapshot(db);
  }
  std::vector<fs::path> snapshotFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shop_ / ".code"))
      if (entry.path().extension() == ".sqlite") files.push_back(entry.path());
    return files;
  }

 private:
  fs::path tmp_;
  fs::path shop_;
};

// Dangling links, link loops and unreadable folders outside the vendor folders are listed among
// the run's messages and make the run end with 1, as a file error does.
TEST(HostileProjectTest, SkippedLinksAndFoldersAreReportedAndAFinding) {
  HostileProject project("skipped");
  const fs::path& shop = project.dir();
  ASSERT_EQ(project.init().exitCode, 0);
  fs::remove(shop / "public/broken.php");  // the sample's own file error
  fs::create_symlink("missing-target.php", shop / "src/gone.php");
  fs::create_symlink("self.php", shop / "src/self.php");
  fs::create_symlink("pong.php", shop / "src/ping.php");
  fs::create_symlink("ping.php", shop / "src/pong.php");
  writeFile(shop / "locked/Hidden.php", "<?php\nclass Hidden {}\n");
  fs::create_symlink("nowhere.php", shop / "vendor/broken-link.php");
  fs::create_symlink("missing", shop / "src/.hidden-link");
  ASSERT_EQ(::chmod((shop / "locked").c_str(), 0), 0);

  CliRun run = project.run({"import", shop.string(), "--yes"}, true);
  ::chmod((shop / "locked").c_str(), 0755);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out.rfind("Import ready\n", 0), 0u) << run.out;
  for (const std::string& line :
       {"Broken symbolic link: " + (shop / "src/gone.php").string(),
        "Symbolic link loop: " + (shop / "src/ping.php").string(),
        "Symbolic link loop: " + (shop / "src/pong.php").string(),
        "Symbolic link loop: " + (shop / "src/self.php").string(),
        "Directory not readable: " + (shop / "locked").string() + ": Permission denied"})
    EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line << "\n" << run.err;
  EXPECT_EQ(run.err.find("broken-link.php"), std::string::npos) << "vendor entries are not the project's";
  EXPECT_EQ(run.err.find(".hidden-link"), std::string::npos) << "hidden entries are never looked at";

  // What was skipped left no trace: the rows are those of the tree without the links and with
  // the folder empty (its row is written before it is found unreadable).
  for (const char* link : {"src/gone.php", "src/self.php", "src/ping.php", "src/pong.php"}) fs::remove(shop / link);
  fs::remove(shop / "locked/Hidden.php");
  expectSameRows(project.snapshotRows(), cleanImportRows(Store::Sqlite, project.tmp(), shop, "skipped"));
}

// A .code from a cloned repository must not point the import at another database: a snapshot
// file, its journal or the folder itself that is a link is refused, and its target untouched.
TEST(HostileProjectTest, SnapshotReachedThroughALinkIsRefused) {
  struct Case {
    const char* name;
    const char* linked;  // what becomes the link: "file", "wal" or "folder"
  } cases[] = {{"snapshot file", "file"}, {"its journal", "wal"}, {"storage folder", "folder"}};
  for (const Case& c : cases) {
    HostileProject project(std::string("link-") + c.linked);
    const fs::path& shop = project.dir();
    ASSERT_EQ(project.init().exitCode, 0) << c.name;
    const std::string name = project.databaseName();
    const fs::path victim = project.tmp() / "victim.sqlite";
    writeFile(victim, "the user's own data");
    std::string expected;
    const fs::path code = shop / ".code";
    if (std::string(c.linked) == "folder") {
      fs::rename(code, project.tmp() / "elsewhere");
      fs::create_symlink(project.tmp() / "elsewhere", code);
      expected = "The folder " + code.string() + " is a symbolic link; no snapshot is opened through it";
    } else {
      const fs::path link = code / (name + (std::string(c.linked) == "wal" ? ".sqlite-wal" : ".sqlite"));
      fs::create_symlink(victim, link);
      expected = "The snapshot file " + link.string() + " is a symbolic link; it is not opened";
    }
    const CliRun run = project.run({"import", shop.string(), "--yes"});
    EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find("Import stopped\n" + expected + "\n"), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(readFileText(victim), "the user's own data") << c.name;
  }
}

// A database name that is not of our form is replaced once and saved: every later command
// uses the same database.
TEST(HostileProjectTest, RejectedDatabaseNameIsSavedOnce) {
  HostileProject project("dbname");
  const fs::path& shop = project.dir();
  ASSERT_EQ(project.init().exitCode, 0);
  fs::remove(shop / "public/broken.php");
  const fs::path file = shop / ".code/project.xml";
  std::string xml = readFileText(file);
  const std::string original = project.databaseName();
  xml.replace(xml.find(original), original.size(), "../../victim");
  writeFile(file, xml);

  EXPECT_EQ(project.run({"import", shop.string(), "--yes"}).exitCode, 0);
  const std::string name = project.databaseName();
  EXPECT_TRUE(project::AppProject::isValidDataBaseName(name)) << name;
  EXPECT_NE(name, original);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(project.run({"import", shop.string(), "--update"}).exitCode, 0);
  const CliRun summary = project.run({"summary", shop.string()});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out.find("No data found"), std::string::npos) << summary.out;
  EXPECT_EQ(project.snapshotFiles(), std::vector<fs::path>{shop / ".code" / (name + ".sqlite")});
  EXPECT_EQ(project.databaseName(), name);
}

}  // namespace
}  // namespace qm::import::testing
