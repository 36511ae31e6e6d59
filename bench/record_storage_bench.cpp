// Rows per second written through active records: into the `method` table, batched and one
// statement per row; and the rows of parsed PHP files as the import writes them, with no store
// (the converter alone) and into each store. SQLite always, the MariaDB server when
// QM_TEST_MYSQL_HOST is set (source /tmp/qm-mysql.env).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "php/code_structure.h"
#include "php/php_code_to_cs_file_converter.h"
#include "php_tree_generator.h"
#include "store/code_data_to_sql.h"
#include "store/cs_file_to_dataset_converter.h"
#include "store/snapshot_schema.h"

namespace {

using qm::db::ActiveRecord;
using qm::db::DataBase;
using qm::db::DataBaseConfig;

// The row count of one timed pass in BM_AppendMethodRows; the rate is worked out from the rows
// really appended, so it may be changed freely.
constexpr int kRowsPerIteration = 20000;

// Returns a connected database with dbName selected, or null with the reason in error. dbName is
// set either way, and the caller needs it to drop the database afterwards. The process id in it
// keeps runs at the same time apart.
std::unique_ptr<DataBase> openStore(bool mySql, std::string& dbName, std::string& error) {
  DataBaseConfig config;
  dbName = "qm_record_bench_" + std::to_string(::getpid());
  if (mySql) {
    const char* host = std::getenv("QM_TEST_MYSQL_HOST");
    // An empty variable counts as not set.
    if (!host || !*host) {
      error = "QM_TEST_MYSQL_HOST is not set";
      return nullptr;
    }
    // getenv gives null for a missing variable, from which a std::string must not be built, so it
    // becomes empty text. A missing port then reads as 0.
    auto env = [](const char* n) { const char* v = std::getenv(n); return std::string(v ? v : ""); };
    config.host = host;
    config.port = std::atoi(env("QM_TEST_MYSQL_PORT").c_str());
    config.userName = env("QM_TEST_MYSQL_USER");
    config.password = env("QM_TEST_MYSQL_PASSWORD");
  } else {
    auto dir = std::filesystem::temp_directory_path() / dbName;
    // Process ids are used again, so a folder left by an earlier run may have this name; removing
    // it gives an empty start.
    std::filesystem::remove_all(dir);
    config.storageDir = dir.string();
  }
  auto db = std::make_unique<DataBase>(config);
  if (!db->connect()) {
    // The message is copied out now because db is destroyed on return.
    error = db->lastConnectError();
    return nullptr;
  }
  db->createDatabase(dbName);
  db->setDatabaseName(dbName);
  return db;
}

// Only the number, owner, file, name and line follow i; the rest is the same in each row. For i =
// 85 the row has nr 5, owner_code "C2", file_id 0 and line_nr 95. The row is complete only with
// post, after all the fields are set.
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
  // The apostrophe is there as a character that SQL text has to escape.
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
  qm::store::CodeDataToSql(*db).createTable(*qm::store::findTable("method"));
  // Set before the first row, so that one run uses one way of writing throughout.
  db->setBatchWrites(batched);
  qm::db::ActiveRecordRepository repository(*db);
  ActiveRecord& methods = repository.activeRecordMethod();
  // Goes on counting across iterations, so rows differ between them and the final value is the
  // number of rows the table must hold.
  int next = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRowsPerIteration; ++i) fillMethod(methods, next++);
    // Inside the timed loop, so rows still waiting in a batch are paid for in the pass that made
    // them.
    repository.flush();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(next), benchmark::Counter::kIsRate);
  // A fast result means nothing if rows were lost, so a difference turns the run into an error.
  if (db->getRecordCount("method") != next) state.SkipWithError("row count differs");
  if (mySql) db->execSql("DROP DATABASE " + db->quoteIdentifier(dbName));
  else std::filesystem::remove_all(db->config().storageDir);
}

// About 4 MB of generated PHP, parsed once.
const std::vector<std::unique_ptr<qm::php::CSFile>>& parsedFiles() {
  // A static local is filled on the first call and then shared, so the parsing happens once for
  // all the stores. The benchmark asks for it before its loop, which keeps that cost out of the
  // timing.
  static const auto files = [] {
    std::vector<std::unique_ptr<qm::php::CSFile>> parsed;
    qm::bench::PhpTreeGenerator generator(7);
    qm::php::PHPCodeToCSFileConverter driver;
    for (int i = 0; i < 600; ++i) {
      std::string code = generator.generateFile(7000, "App\\Module" + std::to_string(i % 20),
                                                "Type" + std::to_string(i));
      auto file = std::make_unique<qm::php::CSFile>("/src/m" + std::to_string(i % 20) + "/Type" +
                                                    std::to_string(i) + ".php");
      // Has to come before the move below, which leaves code without its text.
      file->size = static_cast<int32_t>(code.size());
      // The same fixed text for each file, not computed from the code.
      file->md5 = "0123456789abcdef0123456789abcdef";
      driver.execute(*file, code);
      if (file->content.empty()) file->content = std::move(code);
      parsed.push_back(std::move(file));
    }
    return parsed;
  }();
  return files;
}

// store: 0 none (the converter alone), 1 SQLite, 2 MariaDB.
void BM_ConvertParsedFiles(benchmark::State& state) {
  const int store = static_cast<int>(state.range(0));
  const auto& files = parsedFiles();
  std::string dbName;
  std::string error;
  // Store 0 opens an SQLite database too, because the repository needs one; what differs is the
  // handler cleared below.
  auto db = openStore(store == 2, dbName, error);
  if (!db) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Creating the tables runs in each iteration but isn't timed.
    qm::store::CodeDataToSql(*db).createTables();
    state.ResumeTiming();
    qm::db::ActiveRecordRepository repository(*db);
    // With an empty onPost a posted row is handed to no one, which leaves the converter's own work
    // to measure. It must be cleared before the first file is converted.
    if (store == 0)
      for (std::string_view table : qm::db::kActiveRecordTables) repository.findRecord(table)->onPost = {};
    qm::store::CSFileToDatasetConverter converter(repository);
    for (const auto& file : files) converter.execute(*file);
    repository.flush();
    // Added up after the flush, from the current id of each table's record.
    for (std::string_view table : qm::db::kActiveRecordTables) rows += repository.findRecord(table)->currId();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  // Divided by the iterations to give the rows of one pass, while "rows/s" is a rate over the
  // whole measured time.
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
  if (store == 2) db->execSql("DROP DATABASE " + db->quoteIdentifier(dbName));
  else std::filesystem::remove_all(db->config().storageDir);
}

}  // namespace

// Wall-clock time is used because a database server works in its own process, and its time would
// be missing from this one's CPU time.
BENCHMARK(BM_ConvertParsedFiles)
    ->ArgNames({"store"})
    ->Args({0})
    ->Args({1})
    ->Args({2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pairs arrive as range(0) and range(1), so {1, 0} is the server with one statement per row.
// Without a server, those cases report the error and the SQLite ones still run.
BENCHMARK(BM_AppendMethodRows)
    ->ArgNames({"mysql", "batched"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
