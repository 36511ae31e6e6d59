/*
 * Runs the snapshot container, its loader and the node tree against a real database, with every
 * test once on SQLite and once on MySQL. SetUp() creates a database with its tables and puts a
 * container on it; tests then insert rows with plain SQL and read them back through the container.
 * The container keeps rows in memory, so it matters when a statement runs: once a data set has
 * been read whole, later inserts are not seen until it is cleared or loaded again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "db/data_base.h"
#include "store/code_data_loader.h"
#include "store/code_data_to_sql.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "store/snapshot_schema.h"

namespace qm::store {
namespace {

using ::qm::testing::Store;
using ::qm::testing::storeName;

// A snapshot database with every table, in either store, and a container on it.
class ContainerTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and the counter the tests within one
    // process.
    dbName_ = "qm_h3_c_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++);
    if (GetParam() == Store::MySql) {
      // Only the MySQL runs ask for a server; the SQLite runs go on without one.
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
    const char* tmp = std::getenv("QM_TEST_TMP");
    // An empty QM_TEST_TMP counts as unset, and the system's temporary directory is used.
    std::filesystem::path dir = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
    dir /= dbName_;
    // Process ids come round again, so a directory of the same name may be left from an earlier
    // run.
    std::filesystem::remove_all(dir);
    store_ = std::make_unique<::qm::testing::TestStore>(GetParam(), dir, dbName_);
    db_ = &store_->db();
    // A fatal failure in SetUp() keeps the test body from running, so the tests can use db_ and
    // data_ without checking them.
    ASSERT_TRUE(db_->connect()) << db_->lastConnectError();
    store_->create();
    ASSERT_EQ(db_->config().dataBaseName, dbName_);
    CodeDataToSql tables(*db_);
    tables.createTables();
    // The dpc and node tables are created by calls of their own, next to createTables(); the tests
    // below need both.
    tables.createDpcTable();
    tables.createTable(*findTable("node"));
    // The extensions decide which files stay in the node tree, and the version is compared with
    // the one in the project table.
    data_ = std::make_unique<CodeDbData>(*db_, SnapshotProjectInfo{dbName_, {"php", "inc"}, "1.2.3.4"});
  }

  void TearDown() override {
    // The container works on the database that store_ owns, so it has to go first.
    data_.reset();
  }

  // Goes past the container, which does not notice the change by itself.
  void sql(const std::string& statement) { db_->execute(statement); }

  // Reads the rows of the current view, so filter and sort order apply. The table is left behind
  // its last record.
  static std::vector<std::string> column(MemTable& table, const std::string& field) {
    std::vector<std::string> values;
    for (table.first(); !table.eof(); table.next())
      values.push_back(table.fieldByName(field).asString());
    return values;
  }

  static inline int counter_ = 0;
  std::string dbName_;
  std::unique_ptr<::qm::testing::TestStore> store_;
  // Belongs to store_ and is valid only as long as it.
  db::DataBase* db_ = nullptr;
  std::unique_ptr<CodeDbData> data_;
};

using Names = std::vector<std::string>;

TEST_P(ContainerTest, OnRequestDataSetsAskTheStoreUntilReadWhole) {
  sql("INSERT INTO name_space (id, name) VALUES (1, 'App'), (2, 'App\\Model'), (3, 'Lib')");
  DataSetBase& ns = data_->getDataSet("DataSetNameSpace");
  EXPECT_EQ(ns.loadType, DataSetLoadType::OnRequest);

  data_->filter(ns, "name = 'lib'");  // text comparisons ignore ASCII case
  EXPECT_EQ(column(ns, "name"), Names{"Lib"});
  // A filtered read brings in only the matching rows, so the data set does not count as loaded and
  // the next filter asks the database again.
  EXPECT_FALSE(ns.isLoaded);
  sql("INSERT INTO name_space (id, name) VALUES (4, 'LibX')");
  // A filter may begin with AND, in capitals or not, so a caller can pass on a condition cut from
  // a longer one.
  data_->filter(ns, "AND name like 'lib%'");  // read again, with the new row
  EXPECT_EQ(column(ns, "name"), (Names{"Lib", "LibX"}));
  EXPECT_FALSE(ns.isLoaded);

  // An empty filter reads the whole table; from here on, filters work on the rows in memory.
  data_->filter(ns, "");
  EXPECT_TRUE(ns.isLoaded);
  EXPECT_EQ(ns.recordCount(), 4);
  sql("INSERT INTO name_space (id, name) VALUES (5, 'Later')");
  data_->filter(ns, "and name like 'l%'");  // in memory now: the new row is not seen
  EXPECT_EQ(column(ns, "name"), (Names{"Lib", "LibX"}));
  EXPECT_TRUE(ns.filtered());
  // Fields and values are matched by position, and the value is given as it is, without quoting
  // its backslash.
  data_->filterByFieldValues(ns, {"name"}, {"App\\Model"});
  EXPECT_EQ(column(ns, "id"), Names{"2"});
}

TEST_P(ContainerTest, AllDataDataSetsAreReadWholeOnFirstFilter) {
  // The ids are inserted as 2, 1, 3, so that the id order checked below cannot come from the order
  // of insertion.
  sql("INSERT INTO class (id, namespace, name, is_abstract) VALUES "
      "(2, 'App', 'Shop', '1'), (1, 'App', 'O''Neil', '0'), (3, 'Lib', 'shop', NULL)");
  DataSetBase& classes = data_->getDataSet("DataSetClass");
  EXPECT_EQ(classes.loadType, DataSetLoadType::AllData);
  EXPECT_FALSE(data_->classExists("App", "Shop"));  // nothing loaded yet

  // The caller passes the apostrophe unescaped; the doubled one in the insert above is SQL
  // notation.
  data_->filterByFieldValues(classes, {"namespace", "name"}, {"App", "O'Neil"});
  EXPECT_TRUE(classes.isLoaded);
  EXPECT_EQ(classes.totalRowCount(), 3);
  EXPECT_EQ(column(classes, "id"), Names{"1"});
  data_->filter(classes, "is_abstract = false");  // a column never written reads as false
  EXPECT_EQ(column(classes, "id"), (Names{"1", "3"}));
  data_->filter(classes, "");
  EXPECT_EQ(column(classes, "id"), (Names{"1", "2", "3"}));  // id order

  EXPECT_TRUE(data_->classExists("App", "Shop"));
  EXPECT_TRUE(data_->classExists("Lib", "shop"));
  // Unlike a filter, which would find shop for Shop, a key lookup does not ignore case.
  EXPECT_FALSE(data_->classExists("Lib", "Shop"));  // key lookups are exact
  EXPECT_FALSE(data_->classExists("", "Shop"));
  EXPECT_TRUE(data_->classExists(3));
  EXPECT_FALSE(data_->classExists(4));
  // A row appended in memory is found as well.
  classes.append();
  classes.fieldByName("id").setAsInteger(9);
  classes.fieldByName("namespace").setAsString("New");
  classes.fieldByName("name").setAsString("Thing");
  classes.post();
  EXPECT_TRUE(data_->classExists("New", "Thing"));
  EXPECT_TRUE(data_->classExists(9));
}

TEST_P(ContainerTest, FileLookupsLeaveTheFileViewAlone) {
  sql("INSERT INTO file (id, name, md5) VALUES (1, '/a.php', 'aa'), (2, '/b.php', 'bb'), "
      "(3, '/c.php', 'cc')");
  // With true, the table is read at once; otherwise it would stay empty until the first filter.
  DataSetBase& files = data_->getDataSet("DataSetFile", true);
  data_->setIndex(files, {"name"});
  EXPECT_EQ(files.indexName(), "name");
  // Hides file 1, which the lookups below must find all the same.
  data_->filter(files, "id >= 2");
  files.last();
  ASSERT_EQ(files.fieldByName("id").asInteger(), 3);

  EXPECT_EQ(data_->getFileName(1), "/a.php");
  EXPECT_EQ(data_->getFileMd5(2), "bb");
  EXPECT_EQ(data_->getFileName(99), "");
  EXPECT_TRUE(data_->fileExists(1));
  EXPECT_FALSE(data_->fileExists(99));
  // The lookups had to reach records outside the filter, so position, filter, index and row count
  // are all checked for being as before.
  EXPECT_EQ(files.fieldByName("id").asInteger(), 3);
  EXPECT_EQ(files.filter(), "id >= 2");
  EXPECT_TRUE(files.filtered());
  EXPECT_EQ(files.indexName(), "name");
  EXPECT_EQ(files.recordCount(), 2);
}

TEST_P(ContainerTest, LocksSaveAndRestoreViewsAndDropPartialResults) {
  sql("INSERT INTO dir (id, name) VALUES (1, '/src'), (2, '/lib')");
  sql("INSERT INTO var (id, name) VALUES (1, '$a'), (2, '$b')");
  DataSetBase& dirs = data_->getDataSet("DataSetDir");
  DataSetBase& vars = data_->getDataSet("DataSetVar");
  data_->filter(dirs, "name = '/lib'");
  data_->filter(vars, "name = '$a'");  // a partial result of an OnRequest table
  // One of two rows is in memory, which is the state that enableControls() has to clean up.
  ASSERT_EQ(vars.recordCount(), 1);

  // Locks all data sets and saves the view of each, which is why the separate lock on dirs below
  // is refused.
  data_->disableControls();
  EXPECT_TRUE(data_->isDisabled());
  EXPECT_TRUE(dirs.controlsDisabled());
  // A change made under the lock does not last: enableControls() brings back the saved filter, and
  // only /lib is left.
  dirs.setFiltered(false);
  EXPECT_EQ(dirs.recordCount(), 2);
  try {
    data_->lockState(dirs);
    FAIL() << "locked twice";
  } catch (const CodeDbDataError& e) {
    EXPECT_STREQ(e.what(), "State is not nil");
  }
  data_->enableControls();
  EXPECT_FALSE(data_->isDisabled());
  EXPECT_FALSE(dirs.controlsDisabled());
  EXPECT_EQ(column(dirs, "name"), Names{"/lib"});
  // The partial result is dropped rather than restored, as vars was never read whole. dirs keeps
  // its rows, since its first filter had read the complete table.
  EXPECT_EQ(vars.recordCount(), 0);
  try {
    // The lock is already gone with enableControls(), so a second release finds no saved state.
    data_->releaseState(dirs);
    FAIL() << "released without a lock";
  } catch (const CodeDbDataError& e) {
    EXPECT_STREQ(e.what(), "State not found");
  }
}

TEST_P(ContainerTest, UnknownDataSetsAndClear) {
  try {
    data_->getDataSet("DataSetNope");
    FAIL() << "unknown dataset";
  } catch (const CodeDbDataError& e) {
    EXPECT_STREQ(e.what(), "DataSet \"DataSetNope\" not found");
  }
  // The prefix DataSet is dropped and each further capital starts a new part: NameSpaceUsage
  // becomes name_space_usage.
  EXPECT_EQ(CodeDbData::getTableName("DataSetNameSpaceUsage"), "name_space_usage");
  // Changes whenever a data set is added or removed.
  EXPECT_EQ(data_->dataSetNames().size(), 36u);
  sql("INSERT INTO trait (id, namespace, name) VALUES (1, 'T', 'Tr')");
  DataSetBase& traits = data_->getDataSet("DataSetTrait", true);
  EXPECT_TRUE(data_->traitExists("T", "Tr"));
  data_->isCompletedImport = true;
  // Empties the data sets but keeps the objects, so the reference taken above stays usable. The
  // import flag is reset as well.
  data_->clear();
  EXPECT_FALSE(traits.isLoaded);
  EXPECT_EQ(traits.totalRowCount(), 0);
  EXPECT_FALSE(data_->isCompletedImport);
  EXPECT_FALSE(data_->traitExists("T", "Tr"));
}

TEST_P(ContainerTest, ValidSnapshotNeedsThisVersionAndACompletedRun) {
  struct Case {
    const char* rows;  // project rows inserted, "" for none
    bool valid;
  };
  // Version and completion are both needed: each middle case fails in just one of them, and a
  // project table without a row fails too.
  const std::vector<Case> cases{
      {"", false},
      {"(1, '1.2.3.4', '0')", false},
      {"(1, '1.2.3.5', '1')", false},
      {"(1, '1.2.3.4', '1')", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // The cases share one table, and each must see only its own row.
    sql("DELETE FROM project");
    if (*c.rows) sql(std::string("INSERT INTO project (id, version, is_completed) VALUES ") + c.rows);
    EXPECT_EQ(data_->hasValidDatabase(), c.valid);
  }
  sql("DROP TABLE project");
  // Without the table the answer is false, not an exception.
  EXPECT_FALSE(data_->hasValidDatabase());

  // A project without its database: created, and not valid.
  std::string missing = dbName_ + "_new";
  data_->setProject({missing, {"php"}, "1.2.3.4"});
  // The order of these three calls matters: hasDatabase() only looks, while hasValidDatabase()
  // creates the missing database, so the same question gets a different answer afterwards.
  EXPECT_FALSE(data_->hasDatabase());
  EXPECT_FALSE(data_->hasValidDatabase());
  EXPECT_TRUE(data_->hasDatabase());
  // This database was made besides the one from SetUp() and would stay on the server.
  if (GetParam() == Store::MySql) db_->execSql("DROP DATABASE " + db_->quoteIdentifier(missing));
}

TEST_P(ContainerTest, LoaderReportsEachDataSetAndMissingTables) {
  sql("INSERT INTO file (id, name) VALUES (1, '/a.php')");
  sql("INSERT INTO class (id, name) VALUES (1, 'A'), (2, 'B')");
  // Prepares the second load below, which asks for a table that no longer exists.
  sql("DROP TABLE dpc");
  CodeDataLoader loader(*data_);
  std::vector<std::string> events;
  loader.onStart = [&](int n) { events.push_back("start " + std::to_string(n)); };
  loader.onProgress = [&](int nr, const std::string& name) {
    events.push_back(std::to_string(nr) + " " + name);
  };
  loader.onComplete = [&](bool ok) { events.push_back(ok ? "complete" : "failed"); };

  loader.execute({"DataSetFile", "DataSetClass"});
  // The start call gets the number of data sets, and progress counts from 1 and names each one
  // without its DataSet prefix.
  EXPECT_EQ(events, (Names{"start 2", "1 File", "2 Class", "complete"}));
  EXPECT_TRUE(data_->isValid);
  EXPECT_TRUE(data_->dataSetFile().isLoaded);
  EXPECT_EQ(data_->dataSetClass().recordCount(), 2);
  EXPECT_FALSE(data_->dataSetClass().controlsDisabled());

  loader.execute({"DataSetDpc", "DataSetFile"});
  // A missing table does not throw: the container is marked as not valid and the data set stays
  // unloaded.
  EXPECT_FALSE(data_->isValid);
  EXPECT_FALSE(data_->dataSetDpc().isLoaded);
}

TEST_P(ContainerTest, ParallelLoadReadsTheSameRowsOnItsOwnConnections) {
  sql("INSERT INTO file (id, name, md5) VALUES (1, '/a.php', 'x'), (2, '/b.inc', 'y')");
  sql("INSERT INTO class (id, name, namespace, file_id) VALUES (1, 'A', 'Shop', 1), (2, 'B', 'Shop', 2)");
  sql("INSERT INTO node (id, parent_id, level, node_type, name) VALUES "
      "(1, 0, 1, 'dir', '/'), (2, 1, 2, 'dir', '.git'), (3, 1, 2, 'file', 'a.php')");
  sql("DROP TABLE dpc");
  // An empty column list asks for all columns. DataSetClass gets a list without namespace,
  // although the rows have a value there.
  const std::vector<DataSetColumns> wanted{
      {"DataSetDpc", {}}, {"DataSetFile", {}}, {"DataSetNode", {}}, {"DataSetClass", {"id", "name", "file_id"}}};
  // Goes through the stored rows by number, past filter and sort order, and joins all fields.
  // Comparing the results therefore also covers the order in which the rows were stored and the
  // columns left unread.
  auto rows = [this](const std::string& name) {
    DataSetBase& table = data_->getDataSet(name);
    Names all;
    for (RowId row = 0; row < table.rowLimit(); ++row) {
      std::string line;
      for (int f = 0; f < table.fieldCount(); ++f) line += table.stringAt(row, f) + "|";
      all.push_back(line);
    }
    return all;
  };

  // The serial load supplies the expected rows for the parallel one.
  CodeDataLoader serial(*data_);
  serial.executeColumns(wanted);
  std::map<std::string, Names> expected;
  for (const char* name : {"DataSetFile", "DataSetNode", "DataSetClass"}) expected[name] = rows(name);
  // Of the three nodes .git is dropped. The fixed number also guards against comparing two empty
  // results below.
  ASSERT_EQ(expected["DataSetNode"].size(), 2u);
  EXPECT_EQ(column(data_->dataSetClass(), "namespace"), (Names{"", ""}));  // left out

  // Without this, the rows of the serial load could pass for those of the parallel one.
  data_->clear();
  CodeDataLoader parallel(*data_);
  parallel.connectionCount = 3;
  Names progress;
  parallel.onProgress = [&](int nr, const std::string& name) { progress.push_back(std::to_string(nr) + name); };
  parallel.executeColumns(wanted);
  EXPECT_FALSE(data_->isValid);  // no dpc table
  // Only the number is checked, because the order in which the connections finish is not fixed. It
  // is three and not four, as the missing dpc table reports no progress.
  EXPECT_EQ(progress.size(), 3u);
  for (const char* name : {"DataSetFile", "DataSetNode", "DataSetClass"}) {
    EXPECT_EQ(rows(name), expected[name]) << name;
    EXPECT_TRUE(data_->getDataSet(name).isLoaded) << name;
    EXPECT_FALSE(data_->getDataSet(name).controlsDisabled()) << name;
  }
  // Tells users of the table that an empty namespace may mean a column that was not read, not an
  // empty value.
  EXPECT_TRUE(data_->dataSetClass().hasColumnsLeftOut);

  // A failure on one of the threads reaches the caller, with the tables usable again.
  CodeDataLoader failing(*data_);
  failing.connectionCount = 2;
  // One data set is fine and the other names an unknown column, so the failure arises while there
  // is other work to do. Both tables must come back with their controls enabled.
  EXPECT_THROW(failing.executeColumns({{"DataSetFile", {}}, {"DataSetClass", {"no_such_column"}}}), CodeDbDataError);
  EXPECT_FALSE(data_->dataSetClass().controlsDisabled());
  EXPECT_FALSE(data_->dataSetFile().controlsDisabled());
}

TEST_P(ContainerTest, NodeTreeDropsHiddenDirsAndForeignFilesAndShowsTwoLevels) {
  // id, parent_id, level, node_type, name
  sql("INSERT INTO node (id, parent_id, level, node_type, name, is_visible, __error_msg) VALUES "
      "(1, 0, 1, 'dir', '/', '0', 'stale'),"
      "(2, 1, 2, 'dir', 'src', NULL, NULL),"
      "(3, 1, 2, 'dir', '.git', NULL, NULL),"
      "(4, 2, 3, 'file', 'Shop.php', NULL, NULL),"
      "(5, 2, 3, 'file', 'readme.md', NULL, NULL),"
      "(6, 4, 4, 'type', 'Shop', NULL, NULL),"
      "(7, 2, 3, 'file', 'boot.INC', NULL, NULL)");
  CodeDataLoader loader(*data_);
  loader.execute({"DataSetNode"});
  DataSetBase& nodes = data_->dataSetNode();
  EXPECT_TRUE(nodes.isLoaded);
  // The loader leaves this filter switched on, so a view of the tree shows only unfolded nodes at
  // first.
  EXPECT_EQ(nodes.filter(), "is_visible=true");
  EXPECT_TRUE(nodes.filtered());
  // Levels 1 and 2 start out visible, even though the root was stored with is_visible 0.
  EXPECT_EQ(column(nodes, "name"), (Names{"/", "src"}));

  nodes.setFiltered(false);
  // Node 3 is gone because its name begins with a dot, and node 5 because md is not among the
  // project's extensions. boot.INC stays, so extensions are compared without regard to case.
  EXPECT_EQ(column(nodes, "id"), (Names{"1", "2", "4", "6", "7"}));
  EXPECT_EQ(column(nodes, "__parent_ids"), (Names{"0", "1,0", "2,1,0", "4,2,1,0", "2,1,0"}));
  // Only the root has visible children; src has children, but they are on level 3 and still
  // hidden.
  EXPECT_EQ(column(nodes, "has_visible_childs"), (Names{"1", "0", "0", "0", "0"}));
  // Loading sets these fields afresh: the stored text stale on the root is replaced as well.
  EXPECT_EQ(column(nodes, "__error_msg"), (Names{"-", "-", "-", "-", "-"}));
  EXPECT_EQ(column(nodes, "__node_def_path"), (Names{"-", "-", "-", "-", "-"}));
  EXPECT_EQ(column(nodes, "file_def_id"), (Names{"0", "0", "0", "0", "0"}));
}

TEST_P(ContainerTest, LoadedNodeTreeUnfoldsAndFoldsThroughTheContainer) {
  sql("INSERT INTO node (id, parent_id, level, node_type, name) VALUES "
      "(1, 0, 1, 'dir', 'shop'),"
      "(2, 1, 2, 'dir', 'src'),"
      "(3, 2, 3, 'file', 'Shop.php'),"
      "(4, 3, 4, 'type', 'Shop'),"
      "(5, 4, 5, 'method', 'pay'),"
      "(6, 2, 3, 'file', 'Cart.php'),"
      "(8, 9, 3, 'file', 'a.php'),"   // a parent loop ends where it would repeat
      "(9, 8, 3, 'file', 'b.php')");
  CodeDataLoader loader(*data_);
  loader.execute({"DataSetNode"});
  DataSetNode& nodes = data_->dataSetNode();
  EXPECT_EQ(&nodes, &data_->getDataSet("DataSetNode"));
  // Files and everything below them are hidden at first, and the check needs all nodes.
  nodes.setFiltered(false);
  // Nodes 8 and 9 name each other as parent, so each lists the other once and then 0.
  EXPECT_EQ(column(nodes, "__parent_ids"),
            (Names{"0", "1,0", "2,1,0", "3,2,1,0", "4,3,2,1,0", "2,1,0", "9,0", "8,0"}));

  // Lists visible nodes in the table's order, here by id. It switches the filter off and moves the
  // record, so each step below goes to its node again.
  auto visibleNames = [&nodes] {
    Names names;
    nodes.setFiltered(false);
    for (nodes.first(); !nodes.eof(); nodes.next())
      if (nodes.fieldByName("is_visible").asBoolean()) names.push_back(nodes.fieldByName("name").asString());
    return names;
  };
  EXPECT_EQ(visibleNames(), (Names{"shop", "src"}));
  ASSERT_TRUE(nodes.gotoRecordById(2));
  nodes.showChilds();
  // Unfolding a directory goes one level down: the two files appear, but not the type inside
  // Shop.php.
  EXPECT_EQ(visibleNames(), (Names{"shop", "src", "Shop.php", "Cart.php"}));

  ASSERT_TRUE(nodes.gotoRecordById(3));
  EXPECT_EQ(nodes.getPath(), "/shop/src/Shop.php");
  nodes.showChilds();  // a file unfolds every level below it
  EXPECT_EQ(visibleNames(), (Names{"shop", "src", "Shop.php", "Shop", "pay", "Cart.php"}));

  ASSERT_TRUE(nodes.gotoRecordById(1));
  nodes.hideChilds();
  // Folding the root hides every node below it at once; the root itself stays visible.
  EXPECT_EQ(visibleNames(), (Names{"shop"}));
}

// Creates each test above once per store; storeName turns the parameter into the readable end of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, ContainerTest, ::testing::Values(Store::Sqlite, Store::MySql),
                         storeName);

}  // namespace
}  // namespace qm::store
