// Rows per second written through active records into the `method` table, batched and one
// statement per row, into SQLite and (when QM_TEST_MYSQL_HOST is set) the MariaDB server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "store/code_data_to_sql.h"
#include "store/snapshot_schema.h"

namespace {

using qm::db::ActiveRecord;
using qm::db::DataBase;
using qm::db::DataBaseConfig;

constexpr int kRowsPerIteration = 20000;

std::unique_ptr<DataBase> openStore(bool mySql, std::string& dbName, std::string& error) {
  DataBaseConfig config;
  dbName = "qm_h3_bench_" + std::to_string(::getpid());
  if (mySql) {
    const char* host = std::getenv("QM_TEST_MYSQL_HOST");
    if (!host || !*host) {
      error = "QM_TEST_MYSQL_HOST is not set";
      return nullptr;
    }
    auto env = [](const char* n) { const char* v = std::getenv(n); return std::string(v ? v : ""); };
    config.host = host;
    config.port = std::atoi(env("QM_TEST_MYSQL_PORT").c_str());
    config.userName = env("QM_TEST_MYSQL_USER");
    config.password = env("QM_TEST_MYSQL_PASSWORD");
  } else {
    auto dir = std::filesystem::temp_directory_path() / dbName;
    std::filesystem::remove_all(dir);
    config.storageDir = dir.string();
  }
  auto db = std::make_unique<DataBase>(config);
  if (!db->connect()) {
    error = db->lastConnectError();
    return nullptr;
  }
  db->createDatabase(dbName);
  db->setDatabaseName(dbName);
  qm::store::CodeDataToSql(*db).createTable(*qm::store::findTable("method"));
  return db;
}

void fillMethod(ActiveRecord& r, int i) {
  r.append();
  r.fieldByName("nr").setAsInteger(i % 40);
  r.fieldByName("owner_code").setAsString("C" + std::to_string(i / 40));
  r.fieldByName("file_id").setAsInteger(i / 200);
  r.fieldByName("name").setAsString("getSomething" + std::to_string(i));
  r.fieldByName("name_case").setAsString("C");
  r.fieldByName("name_word_count").setAsInteger(2);
  r.fieldByName("is_vendor").setAsBoolean(false);
  r.fieldByName("namespace").setAsString("App\\Service\\Orders");
  r.fieldByName("has_description").setAsBoolean(true);
  r.fieldByName("description").setAsString("Returns the thing it's asked for, or null");
  r.fieldByName("line_nr").setAsInteger(10 + i % 500);
  r.fieldByName("char_nr").setAsInteger(5);
  r.fieldByName("object_type").setAsString("C");
  r.fieldByName("object_name").setAsString("OrderService");
  r.fieldByName("access").setAsString("public");
  r.fieldByName("result_type").setAsString("?string");
  r.fieldByName("line_count").setAsInteger(12);
  r.fieldByName("token_count").setAsInteger(90);
  r.fieldByName("structure_logic_factor").setAsFloat(0.37);
  r.fieldByName("complexity").setAsInteger(3);
  r.post();
}

void BM_AppendMethodRows(benchmark::State& state) {
  bool mySql = state.range(0) == 1;
  bool batched = state.range(1) == 1;
  std::string dbName;
  std::string error;
  auto db = openStore(mySql, dbName, error);
  if (!db) {
    state.SkipWithError(error.c_str());
    return;
  }
  db->setBatchWrites(batched);
  qm::db::ActiveRecordRepository repository(*db);
  ActiveRecord& methods = repository.activeRecordMethod();
  int next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRowsPerIteration; ++i) fillMethod(methods, next++);
    repository.flush();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(next), benchmark::Counter::kIsRate);
  if (db->getRecordCount("method") != next) state.SkipWithError("row count differs");
  if (mySql) db->execSql("DROP DATABASE " + db->quoteIdentifier(dbName));
  else std::filesystem::remove_all(db->config().storageDir);
}

}  // namespace

BENCHMARK(BM_AppendMethodRows)
    ->ArgNames({"mysql", "batched"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
