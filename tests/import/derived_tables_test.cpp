#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "import/background_row_writer.h"
#include "import/derived_tables.h"
#include "import/dpc_count_calculator.h"
#include "import/file_data_remover.h"
#include "import_test_support.h"
#include "php/php_builtins.h"

using namespace qm::import;
using namespace qm::import::testing;

namespace {

using Files = std::map<std::string, std::string>;

// A small project with every kind of node and dependency.
Files firstVersion() {
  return {
      {"src/Model/Base.php",
       "<?php\nnamespace App\\Model;\nabstract class Base {\n  const A = 1;\n  protected int|string $id;\n"
       "  public function getId(): int | string { return $this->id; }\n}\n"},
      {"src/Model/User.php",
       "<?php\nnamespace App\\Model;\nfinal class User extends Base implements \\JsonSerializable, Named {\n"
       "  use Stamps;\n  const KIND = 'u';\n  private ?Address $address;\n  public static $count;\n"
       "  public function status(): Status { return Status::On; }\n"
       "  public function rename(string $n, Address|Named $a): void {}\n"
       "  public function jsonSerialize(): mixed { return new Address(); }\n}\n"},
      {"src/Model/Address.php", "<?php\nnamespace App\\Model;\nclass Address {\n  public string $street;\n}\n"},
      {"src/Model/Named.php", "<?php\nnamespace App\\Model;\ninterface Named {\n  public function name(): string;\n}\n"},
      {"src/Model/Stamps.php", "<?php\nnamespace App\\Model;\ntrait Stamps {\n  public ?\\DateTime $at;\n}\n"},
      {"src/Util/helpers.php",
       "<?php\nnamespace App\\Util;\n"
       "function fmt(int $a, \\App\\Model\\User $u, \\App\\New\\thing $t) { return new \\App\\Model\\User(); }\n"
       "function two() {}\n"},
      {"src/Util/Old/legacy.php", "<?php\nnamespace App\\Old;\nclass Legacy extends \\App\\Model\\Base {}\n"},
      {"lib/Color.php", "<?php\nnamespace Lib;\nenum Color: string implements \\App\\Model\\Named {\n  use \\App\\Model\\Stamps;\n"
                        "  case Red = 'r';\n  public function name(): string { return 'c'; }\n}\n"},
      {"index.php", "<?php\necho 1;\n"},
  };
}

// What the update meets: a directory and a class others extend are gone, an enum appears
// that an unchanged method returns, a class appears whose name an unchanged argument writes
// in other case, a file changed and files were added before and after unchanged ones.
void applySecondVersion(const fs::path& dir) {
  fs::remove_all(dir / "src/Util/Old");
  fs::remove(dir / "src/Model/Base.php");
  writeFile(dir / "src/Model/Status.php", "<?php\nnamespace App\\Model;\nenum Status {\n  case On;\n}\n");
  writeFile(dir / "src/Model/Address.php",
            "<?php\nnamespace App\\Model;\nclass Address extends Named {\n  public string $street;\n"
            "  public ?Address $next;\n  public function city(Status $s): ?Address { return null; }\n}\n");
  writeFile(dir / "src/New/Thing.php", "<?php\nnamespace App\\New;\nclass Thing extends \\App\\Model\\Address {}\n");
  writeFile(dir / "index.php", "<?php\necho 1;\n// changed\n");
}

void writeFiles(const fs::path& dir, const Files& files) {
  for (const auto& [name, content] : files) writeFile(dir / name, content);
}

std::vector<std::string> rows(qm::db::DataBase& db, const std::string& table) {
  std::vector<std::string> out;
  auto cursor = db.openQuery("SELECT * FROM " + db.quoteIdentifier(table) + " ORDER BY id");
  while (cursor->next()) {
    std::string row;
    for (int c = 0; c < cursor->columnCount(); ++c)
      row += (cursor->isNull(c) ? std::string("<null>") : std::string(cursor->text(c))) + "|";
    out.push_back(row);
  }
  return out;
}

// The dpc rows without their ids, sorted: an update keeps the ids of the rows that stay and
// adds the others after them, so only the rows are a fresh build's.
std::vector<std::string> dpcRowSet(qm::db::DataBase& db) {
  std::vector<std::string> out;
  for (const auto& row : rows(db, "dpc")) out.push_back(row.substr(row.find('|') + 1));
  std::sort(out.begin(), out.end());
  return out;
}

// Every table the derived phases write, with the counts of the types.
std::map<std::string, std::vector<std::string>> derivedTables(qm::db::DataBase& db) {
  std::map<std::string, std::vector<std::string>> tables{{"node", rows(db, "node")}, {"dpc", dpcRowSet(db)}};
  for (const char* t : {"class", "enum", "interface", "trait"})
    tables[t] = column(db, std::string("SELECT id, dependency_count, related_dependency_count FROM ") +
                               db.quoteIdentifier(t) + " ORDER BY id");
  return tables;
}

// What a full rebuild of the derived tables writes on the same rows.
std::map<std::string, std::vector<std::string>> rebuiltTables(qm::db::DataBase& db, int writers) {
  BackgroundRowWriter writer(db, writers, 4);
  const auto& internal = qm::php::phpIntClasses();
  buildNodeTable(db, writer, nullptr, {});
  buildDpcTable(db, writer, nullptr, [&](const std::string& n) { return internal.isInternalClass(n); }, {});
  DpcCountCalculator().execute(db);
  return derivedTables(db);
}

std::vector<int> fileIds(qm::db::DataBase& db) {
  std::vector<int> ids;
  for (const auto& id : column(db, "SELECT id FROM file ORDER BY id")) ids.push_back(std::stoi(id));
  return ids;
}

void expectSameTables(const std::map<std::string, std::vector<std::string>>& actual,
                      const std::map<std::string, std::vector<std::string>>& expected) {
  for (const auto& [table, expectedRows] : expected) {
    const auto& actualRows = actual.at(table);
    EXPECT_EQ(actualRows.size(), expectedRows.size()) << table;
    for (size_t i = 0; i < std::min(actualRows.size(), expectedRows.size()); ++i)
      EXPECT_EQ(actualRows[i], expectedRows[i]) << table << " row " << i;
  }
}

struct Damage {
  const char* name;
  // Run on the snapshot before the update; "{N}" stands for the id of the third file node.
  std::vector<std::string> statements;
  bool subtreesKept;
  bool dpcKept;
};

const Damage kDamages[] = {
    {"Intact", {}, true, true},
    {"NoNodeTable", {"DROP TABLE node"}, false, false},
    {"NoDpcTable", {"DROP TABLE dpc"}, true, false},
    // A run that stopped in the tree: the files after the cut have no nodes.
    {"NodeTableCutShort", {"DELETE FROM node WHERE id > {N} + 1"}, true, false},
    {"NodeRowMissing", {"DELETE FROM node WHERE id = 5"}, false, false},
    {"RootMissing", {"DELETE FROM node WHERE id = 1"}, false, false},
    // A dependency name that fills its column may have been cut: the lookup saw a longer one.
    {"DpcNameAtColumnLimit", {"UPDATE dpc SET dpc_object_name = '{255}' WHERE id = 3"}, true, false},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DerivedTablesTest : public ::testing::TestWithParam<std::tuple<Store, Damage>> {
 protected:
  Store store() const { return std::get<0>(GetParam()); }
  const Damage& damage() const { return std::get<1>(GetParam()); }
};

// The tree and dependencies an update builds from the earlier tables are exactly what a fresh
// build of the same rows gives, whatever state the earlier tables were left in.
TEST_P(DerivedTablesTest, UpdateEqualsAFreshBuildOfTheSameRows) {
  if (store() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  std::string tag = std::string(store() == Store::MySql ? "mysql-" : "sqlite-") + damage().name;
  fs::path tmp = scratchDir("derived-" + tag);
  fs::path project = tmp / "proj";
  writeFiles(project, firstVersion());
  // Each case its own database: CTest runs them in parallel.
  std::string name = store() == Store::MySql ? std::string("qm_upd_derived_") + damage().name : "tsn-00000000d1-derived";
  TestStore test(store(), tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 2);
  ImportResult full = runImport(db, settings, false);
  ASSERT_TRUE(full.success) << full.errorMsg;

  auto fileNodes = column(db, "SELECT id FROM node WHERE node_type = 'file' ORDER BY id");
  ASSERT_GE(fileNodes.size(), 4u);
  for (std::string statement : damage().statements) {
    if (auto at = statement.find("{N}"); at != std::string::npos) statement.replace(at, 3, fileNodes[2]);
    if (auto at = statement.find("{255}"); at != std::string::npos) statement.replace(at, 5, std::string(255, 'x'));
    db.execute(statement);
  }
  EarlierDerivedTables earlier = readEarlierDerivedTables(db, fileIds(db));
  forgetRemovedFiles(earlier, {}, {});
  EXPECT_EQ(!earlier.subtrees.empty(), damage().subtreesKept);
  EXPECT_EQ(earlier.dpcUsable, damage().dpcKept);

  applySecondVersion(project);
  ImportResult update = runImport(db, settings, true);
  ASSERT_TRUE(update.success) << update.errorMsg;
  ASSERT_FALSE(update.wasFull);
  auto updated = derivedTables(db);
  ASSERT_GT(updated.at("node").size(), 40u);
  ASSERT_GT(updated.at("dpc").size(), 10u);
  std::vector<std::string> tables;
  db.getTableNames(tables);
  for (const auto& t : tables) EXPECT_NE(t, "node_earlier");

  expectSameTables(updated, rebuiltTables(db, store() == Store::MySql ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(Stores, DerivedTablesTest,
                         ::testing::Combine(::testing::Values(Store::Sqlite, Store::MySql),
                                            ::testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Store::Sqlite ? "Sqlite" : "MySql") +
                                  std::get<1>(info.param).name;
                         });

class DerivedTablesStoreTest : public ::testing::TestWithParam<Store> {};

// The first version and twelve files G10.php to G21.php whose subtrees have the same size.
Files withSameShapedFiles() {
  Files files = firstVersion();
  for (int i = 0; i < 12; ++i)
    files["src/Gen/G" + std::to_string(10 + i) + ".php"] =
        "<?php\nnamespace Gen;\nclass G" + std::to_string(i) + " extends \\App\\Model\\Address {\n"
        "  private ?G0 $next;\n  public function run(int $a, G1 $b): ?G2 { return null; }\n}\n";
  return files;
}

// Changes a function body of G20.php: its subtree keeps its size.
void editInsideABody(const fs::path& project) {
  writeFile(project / "src/Gen/G20.php",
            "<?php\nnamespace Gen;\nclass G10 extends \\App\\Model\\Address {\n"
            "  private ?G0 $next;\n  public function run(int $a, G1 $b): ?G2 { $x = 1; return null; }\n}\n");
}

// Edits inside function bodies keep every subtree's size: the earlier table is updated where
// it stands, and since a re-read file keeps its place among its directory's files by name,
// only that file's own nodes change.
TEST_P(DerivedTablesStoreTest, BodyEditsUpdateTheTreeInPlace) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "derived-inplace-mysql" : "derived-inplace-sqlite");
  fs::path project = tmp / "proj";
  writeFiles(project, withSameShapedFiles());
  std::string name = GetParam() == Store::MySql ? "qm_upd_inplace" : "tsn-00000000d3-inplace";
  TestStore test(GetParam(), tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 2);
  ASSERT_TRUE(runImport(db, settings, false).success);
  auto rootPage = [&] { return column(db, "SELECT rootpage FROM sqlite_master WHERE name = 'node'"); };
  auto before = GetParam() == Store::Sqlite ? rootPage() : std::vector<std::string>{};
  auto nodesBefore = rows(db, "node");

  editInsideABody(project);
  ImportResult update = runImport(db, settings, true);
  ASSERT_TRUE(update.success) << update.errorMsg;
  if (GetParam() == Store::Sqlite) {
    EXPECT_EQ(rootPage(), before);
  } else {
    // The table's counter stands after its largest id, as in a new table.
    EXPECT_EQ(column(db, "SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                         "AND TABLE_NAME = 'node'"),
              column(db, "SELECT MAX(id) + 1 FROM node"));
  }
  auto nodesAfter = rows(db, "node");
  ASSERT_EQ(nodesAfter.size(), nodesBefore.size());
  std::string changedFile = column(db, "SELECT id FROM file WHERE name = '/src/Gen/G20.php'").at(0);
  std::vector<std::string> changedFileNodes =
      column(db, "SELECT id FROM node WHERE code_file_id = " + changedFile + " ORDER BY id");
  std::vector<std::string> differing;
  for (size_t i = 0; i < nodesAfter.size(); ++i)
    if (nodesAfter[i] != nodesBefore[i]) differing.push_back(std::to_string(i + 1));
  EXPECT_EQ(differing, changedFileNodes);
  auto updated = derivedTables(db);
  expectSameTables(updated, rebuiltTables(db, GetParam() == Store::MySql ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(Stores, DerivedTablesStoreTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         [](const auto& info) { return info.param == Store::Sqlite ? "Sqlite" : "MySql"; });

// The file with the largest id, read again, gets that id back once its rows are gone: its file
// node matches the earlier one in every column, yet the removal took it with the file's other
// nodes. Every file keeps its id, so the tree is a full import's of the same files.
TEST_P(DerivedTablesStoreTest, AFileReadAgainUnderItsOldIdKeepsItsFileNode) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "derived-sameid-mysql" : "derived-sameid-sqlite");
  fs::path project = tmp / "proj";
  Files files = withSameShapedFiles();
  // Once index.php, the last file listed, is gone, the file with the largest id has members.
  files["src/Util/zlast.php"] = "<?php\nfunction last(int $a) {}\n";
  writeFiles(project, files);
  std::string name = GetParam() == Store::MySql ? "qm_upd_sameid" : "tsn-00000000d6-sameid";
  TestStore test(GetParam(), tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 2);
  ASSERT_TRUE(runImport(db, settings, false).success);
  for (const std::string edited : {"index.php", "src/Util/zlast.php"}) {
    const std::string last = column(db, "SELECT name FROM file ORDER BY id DESC LIMIT 1").at(0);
    ASSERT_EQ(last, "/" + edited);
    std::ofstream(project / edited, std::ios::app) << "// edited\n";
    ImportResult update = runImport(db, settings, true);
    ASSERT_TRUE(update.success) << update.errorMsg;
    ASSERT_EQ(column(db, "SELECT name FROM file ORDER BY id DESC LIMIT 1").at(0), last);

    std::string freshName = GetParam() == Store::MySql ? "qm_upd_sameid_full" : "tsn-00000000d7-sameid";
    TestStore fresh(GetParam(), tmp / ("fresh-" + edited.substr(0, 3)), freshName);
    ASSERT_TRUE(runImport(fresh.db(), settingsFor(project, freshName, 2), false).success);
    SCOPED_TRACE(edited);
    expectSameTables({{"node", rows(db, "node")}}, {{"node", rows(fresh.db(), "node")}});
    if (edited == "index.php") {
      fs::remove(project / "index.php");
      ASSERT_TRUE(runImport(db, settings, true).success);
    }
  }
}

// An update keeps the ids of the dependency rows of unchanged files, and adds the rows of new
// and re-read files after the largest kept id, in the passes' order; a kept row whose
// dependency's class moved to a re-read file points at that file's new id.
TEST_P(DerivedTablesStoreTest, UpdateKeepsDependencyIdsAndAddsNewRowsAfterThem) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "derived-dpcids-mysql" : "derived-dpcids-sqlite");
  fs::path project = tmp / "proj";
  writeFiles(project, firstVersion());
  std::string name = GetParam() == Store::MySql ? "qm_upd_dpcids" : "tsn-00000000d8-dpcids";
  TestStore test(GetParam(), tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 2);
  ASSERT_TRUE(runImport(db, settings, false).success);
  auto keptRows = [&] {
    return column(db, "SELECT id, object_name, dpc_object_name, dpc_type, file_id, line_nr FROM dpc WHERE file_id IN "
                      "(SELECT id FROM file WHERE name <> '/src/Model/Address.php') ORDER BY id");
  };
  const auto before = keptRows();
  const std::string maxBefore = column(db, "SELECT MAX(id) FROM dpc").at(0);
  ASSERT_GT(before.size(), 5u);

  // Address.php gains a method returning Status (R), an argument typed Named (A) and an
  // object creation (O); it keeps what User.php's rows depend on.
  writeFile(project / "src/Model/Address.php",
            "<?php\nnamespace App\\Model;\nclass Address {\n  public string $street;\n"
            "  public function s(Named $n): Status { return new Address(); }\n}\n");
  ImportResult update = runImport(db, settings, true);
  ASSERT_TRUE(update.success) << update.errorMsg;
  ASSERT_FALSE(update.wasFull);
  EXPECT_EQ(keptRows(), before);
  const std::string newAddress = column(db, "SELECT id FROM file WHERE name = '/src/Model/Address.php'").at(0);
  EXPECT_EQ(column(db, "SELECT id, dpc_type, dpc_object_name FROM dpc WHERE file_id = " + newAddress + " ORDER BY id"),
            (std::vector<std::string>{std::to_string(std::stoi(maxBefore) + 1) + "|R|Status",
                                      std::to_string(std::stoi(maxBefore) + 2) + "|A|Named",
                                      std::to_string(std::stoi(maxBefore) + 3) + "|O|Address"}));
  // User.php's property of type Address (and helpers' new Address) follow the class to its new file.
  EXPECT_EQ(column(db, "SELECT DISTINCT dpc_file_id FROM dpc WHERE dpc_object_name = 'Address' AND dpc_type = 'P'"),
            std::vector<std::string>{newAddress});
  expectSameTables(derivedTables(db), rebuiltTables(db, GetParam() == Store::MySql ? 2 : 1));
}

// An earlier tree that placed two files the other way round (as trees ordered by file id did
// after an update): the subtrees are still taken over, by copy, and the result is a fresh build's.
TEST_P(DerivedTablesStoreTest, EarlierTreeWithAnotherFileOrderIsTakenOverByCopy) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "derived-order-mysql" : "derived-order-sqlite");
  fs::path project = tmp / "proj";
  writeFiles(project, withSameShapedFiles());
  std::string name = GetParam() == Store::MySql ? "qm_upd_order" : "tsn-00000000d5-order";
  TestStore test(GetParam(), tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 2);
  ASSERT_TRUE(runImport(db, settings, false).success);
  auto fileNode = [&](const char* file) {
    return std::stoi(column(db, std::string("SELECT id FROM node WHERE node_type = 'file' AND name = '") + file + "'").at(0));
  };
  int a = fileNode("G10.php"), b = fileNode("G11.php"), size = b - a;
  ASSERT_EQ(fileNode("G12.php") - b, size);
  // Swap the two subtrees; parents and file node ids inside them move along, assigned before
  // the id (MySQL reads the values already assigned).
  std::string moveBy = "(CASE WHEN id < " + std::to_string(b) + " THEN " + std::to_string(size) + " ELSE " +
                       std::to_string(-size) + " END)";
  db.execute("UPDATE node SET parent_id = CASE WHEN file_id = 0 THEN parent_id ELSE parent_id + " + moveBy +
             " END, file_id = CASE WHEN file_id = 0 THEN 0 ELSE file_id + " + moveBy + " END, id = id + 1000000 + " +
             moveBy + " WHERE id BETWEEN " + std::to_string(a) + " AND " + std::to_string(b + size - 1));
  db.execute("UPDATE node SET id = id - 1000000 WHERE id >= 1000000");
  ASSERT_EQ(fileNode("G11.php"), a);

  editInsideABody(project);
  ImportResult update = runImport(db, settings, true);
  ASSERT_TRUE(update.success) << update.errorMsg;
  auto updated = derivedTables(db);
  expectSameTables(updated, rebuiltTables(db, GetParam() == Store::MySql ? 2 : 1));
}

// The node and dpc rows of removed files are found through the earlier tables' layout; the
// delete takes exactly the rows a delete by file column takes, in both stores.
TEST_P(DerivedTablesStoreTest, RemovalThroughTheEarlierLayoutTakesExactlyTheFilesRows) {
  if (GetParam() == Store::MySql) {
    QM_REQUIRE_MYSQL_SERVER(server);
    (void)server;
  }
  fs::path tmp = scratchDir(GetParam() == Store::MySql ? "derived-remove-mysql" : "derived-remove-sqlite");
  fs::path project = tmp / "proj";
  writeFiles(project, firstVersion());
  std::string name = GetParam() == Store::MySql ? "qm_upd_remove" : "tsn-00000000d4-remove";
  TestStore test(GetParam(), tmp, name);
  auto& db = test.db();
  ASSERT_TRUE(runImport(db, settingsFor(project, name, 1), false).success);
  auto idOf = [&](const char* file) { return std::stoi(column(db, std::string("SELECT id FROM file WHERE name = '") + file + "'").at(0)); };
  // The first file, one in the middle and the last: the last file's subtree runs to the table's end.
  std::vector<int> removed{idOf("/index.php"), idOf("/src/Model/User.php"), idOf("/lib/Color.php")};
  std::string list = std::to_string(removed[0]) + "," + std::to_string(removed[1]) + "," + std::to_string(removed[2]);
  auto kept = [&](const std::string& table, const std::string& fileColumn) {
    return column(db, "SELECT id FROM " + table + " WHERE " + fileColumn + " NOT IN (" + list + ") ORDER BY id");
  };
  auto nodesKept = kept("node", "code_file_id");
  auto dpcKept = kept("dpc", "file_id");
  ASSERT_LT(nodesKept.size(), column(db, "SELECT id FROM node").size());
  ASSERT_LT(dpcKept.size(), column(db, "SELECT id FROM dpc").size());

  EarlierDerivedTables earlier = readEarlierDerivedTables(db, fileIds(db));
  RemovedRowIds known = forgetRemovedFiles(earlier, removed, loadTypeKeysOf(db, removed));
  ASSERT_TRUE(known.nodeRanges.has_value());
  ASSERT_TRUE(known.dpcIds.has_value());
  removeDerivedRows(db, removed, known);
  EXPECT_EQ(column(db, "SELECT id FROM node ORDER BY id"), nodesKept);
  EXPECT_EQ(column(db, "SELECT id FROM dpc ORDER BY id"), dpcKept);
}

// Two updates in a row: the second takes over what the first built from earlier rows.
TEST(DerivedTablesTest, RepeatedUpdatesStayEqualToAFreshBuild) {
  fs::path tmp = scratchDir("derived-repeat");
  fs::path project = tmp / "proj";
  writeFiles(project, firstVersion());
  std::string name = "tsn-00000000d2-repeat";
  TestStore test(Store::Sqlite, tmp, name);
  auto& db = test.db();
  auto settings = settingsFor(project, name, 1);
  ASSERT_TRUE(runImport(db, settings, false).success);
  applySecondVersion(project);
  ASSERT_TRUE(runImport(db, settings, true).success);
  EXPECT_FALSE(readEarlierDerivedTables(db, fileIds(db)).subtrees.empty());
  writeFile(project / "src/Model/User.php", "<?php\nnamespace App\\Model;\nclass User extends Address {}\n");
  writeFile(project / "src/Util/more.php", "<?php\nfunction more(\\App\\Model\\Thing $t) {}\n");
  ASSERT_TRUE(runImport(db, settings, true).success);
  auto updated = derivedTables(db);
  expectSameTables(updated, rebuiltTables(db, 1));
}

}  // namespace
