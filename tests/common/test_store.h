#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/mysql_test_env.h"
#include "db/data_base.h"

namespace qm::testing {

enum class Store { Sqlite, MySql };

// Names a test parameter "Sqlite" or "MySql".
inline std::string storeName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Sqlite ? "Sqlite" : "MySql";
}

// Where a store lives: the embedded store's files in StorageDir, or the test server. Throws
// when the server is asked for and none is configured (QM_REQUIRE_MYSQL_SERVER comes first).
inline db::DataBaseConfig storeConfig(Store store, const std::filesystem::path& storageDir) {
  if (store == Store::Sqlite) {
    db::DataBaseConfig config;
    config.storageDir = storageDir.string();
    return config;
  }
  auto server = mySqlTestServer();
  if (!server) throw std::runtime_error("no MariaDB test server is configured");
  return server->config();
}

// Removes a database and everything the store keeps beside it; a missing one is no error.
inline void dropStoreDatabase(const db::DataBaseConfig& config, const std::string& name) {
  if (config.isEmbedded()) {
    for (const char* suffix : {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal", ".lock", ".sqlite.new"})
      std::filesystem::remove(std::filesystem::path(config.storageDir) / (name + suffix));
    return;
  }
  db::DataBase db(config);
  if (db.connect()) db.execSql("DROP DATABASE IF EXISTS " + db.quoteIdentifier(name));
}

// A database of the test's own, in a real SQLite file or on the real MariaDB server, with a
// connection to it. Whatever an earlier run left under the name is dropped first, and the
// database is dropped again when the test ends. The database itself comes from the import,
// or from create() for tests that write tables of their own.
class TestStore {
 public:
  TestStore(Store store, const std::filesystem::path& storageDir, std::string name)
      : store_(store), name_(std::move(name)), config_(storeConfig(store, storageDir)) {
    dropStoreDatabase(config_, name_);
    db_ = std::make_unique<db::DataBase>(config_);
  }
  ~TestStore() {
    db_.reset();
    dropStoreDatabase(config_, name_);
  }
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  // Creates the empty database and makes it the connection's own.
  TestStore& create() {
    if (!db_->connect()) throw std::runtime_error("can't connect to the test store: " + db_->lastConnectError());
    db_->createDatabase(name_);
    db_->setDatabaseName(name_);
    return *this;
  }

  db::DataBase& db() { return *db_; }
  const std::string& name() const { return name_; }
  Store store() const { return store_; }
  // The store's address, without the database: for a second connection of its own.
  const db::DataBaseConfig& config() const { return config_; }

 private:
  Store store_;
  std::string name_;
  db::DataBaseConfig config_;
  std::unique_ptr<db::DataBase> db_;
};

}  // namespace qm::testing
