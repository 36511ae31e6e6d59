#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/mysql_test_env.h"
#include "common/test_store.h"
#include "db/data_base.h"

namespace qm::db::testing {

using ::qm::testing::Store;
using ::qm::testing::storeName;

inline std::filesystem::path scratchDir(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  std::filesystem::path dir =
      std::filesystem::path(tmp && *tmp ? tmp : std::filesystem::temp_directory_path().string()) /
      "db" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The test's own name, usable as a database name suffix.
inline std::string currentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Every row of a table in id order, each as its values joined by "|" (NULL as "<null>").
inline std::vector<std::string> dumpRows(DataBase& db, const std::string& table) {
  std::vector<std::string> rows;
  auto cursor = db.openQuery("SELECT * FROM " + db.quoteIdentifier(table) + " ORDER BY id");
  while (cursor->next()) {
    std::string row;
    for (int c = 0; c < cursor->columnCount(); ++c) {
      if (c) row += "|";
      row += cursor->isNull(c) ? std::string("<null>") : std::string(cursor->text(c));
    }
    rows.push_back(row);
  }
  return rows;
}

// A table with one column of every kind: name varchar(5), flag char(1), n int(11),
// f float(11,2), memo longtext.
inline std::string createSampleTableSql(SqlDialect dialect, const std::string& table) {
  if (dialect == SqlDialect::MySql)
    return "CREATE TABLE `" + table +
           "` (`id` int(11) unsigned NOT NULL auto_increment, `name` varchar(5), "
           "`flag` char(1), `n` int(11), `f` float(11,2), `memo` longtext, PRIMARY KEY (`id`))";
  return "CREATE TABLE \"" + table +
         "\" (\"id\" INTEGER PRIMARY KEY, \"name\" varchar(5) COLLATE NOCASE, \"flag\" char(1), "
         "\"n\" int(11), \"f\" float(11,2), \"memo\" longtext)";
}

inline std::vector<FieldDef> sampleColumns() {
  return {{"id", FieldType::AutoInc, 0},  {"name", FieldType::String, 5},
          {"flag", FieldType::Boolean, 0}, {"n", FieldType::Integer, 0},
          {"f", FieldType::Float, 0},      {"memo", FieldType::Memo, 0}};
}

// A connection to a fresh, empty database of its own for every test, in either store.
class StoreTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    dbName_ = "qm_h3_" + currentTestName();
    if (dbName_.size() > 60) dbName_.resize(60);
    if (GetParam() == Store::MySql) {
      QM_REQUIRE_MYSQL_SERVER(server);
      (void)server;
    }
    const std::filesystem::path dir = GetParam() == Store::Sqlite ? scratchDir(dbName_) : std::filesystem::path();
    store_ = std::make_unique<::qm::testing::TestStore>(GetParam(), dir, dbName_);
    db_ = &store_->db();
    ASSERT_TRUE(db_->connect()) << db_->lastConnectError();
    store_->create();
    ASSERT_EQ(db_->config().dataBaseName, dbName_);
  }

  void createSampleTable(const std::string& table) {
    db_->execute(createSampleTableSql(db_->dialect(), table));
  }

  std::unique_ptr<::qm::testing::TestStore> store_;
  DataBase* db_ = nullptr;
  std::string dbName_;
};

}  // namespace qm::db::testing
