// Converts each PHP fixture of tests/fixtures/store into a fresh SQLite snapshot and compares
// every written column of every row with the fixture's ".rows" file. QM_UPDATE_GOLDEN=1
// rewrites the expected files (review the difference before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "store_test_support.h"

namespace qm::store {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
  // empty string and no error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every differing line, with its number, so one run shows all mismatches.
std::string lineDiff(const std::string& expected, const std::string& actual) {
  const auto e = text::splitLines(expected);
  const auto a = text::splitLines(actual);
  std::string out;
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string_view el = i < e.size() ? e[i] : "<none>";
    const std::string_view al = i < a.size() ? a[i] : "<none>";
    if (el == al) continue;
    out += "line " + std::to_string(i + 1) + "\n  expected: " + std::string(el) +
           "\n  actual:   " + std::string(al) + "\n";
  }
  return out;
}

std::vector<fs::path> fixtures() {
  std::vector<fs::path> list;
  for (const auto& entry : fs::directory_iterator(fs::path(QM_FIXTURES_DIR) / "store"))
    if (entry.path().extension() == ".php") list.push_back(entry.path());
  // The order in which a directory is listed is not specified; sorting gives the same order of
  // tests, and of converted files, on each machine.
  std::sort(list.begin(), list.end());
  return list;
}

class ConverterGoldenTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(ConverterGoldenTest, RowsMatchTheExpectedDump) {
  const fs::path php = GetParam();
  testing::SqliteSnapshot snapshot("golden");
  const php::CSFile file = testing::parsePhp("/src/" + php.filename().string(), readFile(php));
  ASSERT_EQ(file.errorMsg, "") << php;
  snapshot.converter.execute(file);
  // The rows go through the repository, so they must be flushed before the tables are dumped.
  snapshot.repository.flush();
  const std::string actual = testing::dumpTables(snapshot.dataBase);

  fs::path rows = php;
  rows.replace_extension(".rows");
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  // The value must be exactly 1. The test then ends as skipped, so a run that rewrites its own
  // expectation does not count as passed.
  if (update && std::string(update) == "1") {
    std::ofstream(rows, std::ios::binary) << actual;
    GTEST_SKIP() << "rewrote " << rows;
  }
  ASSERT_TRUE(fs::exists(rows)) << rows << " is missing; run with QM_UPDATE_GOLDEN=1";
  const std::string expected = readFile(rows);
  // The comparison is wrapped in EXPECT_TRUE so that a failure prints the differing lines instead
  // of both dumps in full.
  EXPECT_TRUE(expected == actual) << lineDiff(expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConverterGoldenTest, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           // The file name without its extension becomes the test name, so
                           // fixtures may be named only with letters, digits and underscores.
                           return info.param.stem().string();
                         });

// All fixtures of one run give the same rows in MariaDB as in SQLite.
TEST(ConverterStoresTest, MariaDbHoldsTheSameRowsAsSqlite) {
  QM_REQUIRE_MYSQL_SERVER(server);
  (void)server;
  const std::string name = "qm_store_rows_test_" + std::to_string(::getpid());
  ::qm::testing::TestStore store(::qm::testing::Store::MySql, {}, name);
  db::DataBase& mysql = store.db();
  ASSERT_TRUE(mysql.connect()) << mysql.lastConnectError();
  store.create();
  // Checked before tables are created, so that they end up in the database made for this process.
  ASSERT_EQ(mysql.config().dataBaseName, name);
  CodeDataToSql tables(mysql);
  tables.createTables();
  tables.createDpcTable();
  tables.createTable(*findTable("node"));
  db::ActiveRecordRepository repository(mysql);
  CSFileToDatasetConverter converter(repository);

  testing::SqliteSnapshot sqlite("stores");
  // Each fixture is parsed once and the same result goes to both converters, so a difference
  // cannot come from the parsing.
  for (const fs::path& php : fixtures()) {
    const php::CSFile file = testing::parsePhp("/src/" + php.filename().string(), readFile(php));
    converter.execute(file);
    sqlite.converter.execute(file);
  }
  repository.flush();
  sqlite.repository.flush();
  const std::string expected = testing::dumpTables(sqlite.dataBase);
  const std::string actual = testing::dumpTables(mysql);
  // Two empty dumps would be equal too, so the expected side must hold something.
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(expected == actual) << lineDiff(expected, actual);
}

}  // namespace
}  // namespace qm::store
