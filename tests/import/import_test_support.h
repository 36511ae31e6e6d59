#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/mysql_test_env.h"
#include "common/scratch_files.h"
#include "common/test_store.h"
#include "db/data_base.h"
#include "import/import_run.h"
#include "qm_version.h"
#include "store/snapshot_schema.h"

namespace qm::import::testing {

namespace fs = std::filesystem;

using ::qm::testing::Store;
using ::qm::testing::TestStore;

inline fs::path scratchDir(const std::string& name) {
  return ::qm::testing::scratchDir("import", name + "-" + std::to_string(::getpid()));
}

// A copy of examples/shop without any .code folder a manual run may have left.
inline fs::path copyShop(const fs::path& into) {
  fs::path target = into / "shop";
  fs::copy(fs::path(QM_SOURCE_DIR) / "examples" / "shop", target, fs::copy_options::recursive);
  fs::remove_all(target / ".code");
  return target;
}

inline void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A project's import settings, with the parser threads the test runs it on.
struct TestImportSettings : ImportSettings {
  int jobs = 0;
};

inline TestImportSettings settingsFor(const fs::path& dir, const std::string& databaseName, int jobs) {
  TestImportSettings s;
  s.dir = dir.string();
  s.phpExtensions = {"php"};
  s.programVersion = kProgramVersion;
  s.databaseName = databaseName;
  s.jobs = jobs;
  return s;
}

// The options of a test's run: its mode and the settings' parser threads.
inline ImportOptions optionsFor(const TestImportSettings& settings, bool isUpdate) {
  ImportOptions options;
  options.mode = isUpdate ? ImportMode::Update : ImportMode::Full;
  options.jobs = settings.jobs;
  return options;
}

inline ImportResult runImport(db::DataBase& db, const TestImportSettings& settings, bool isUpdate,
                              std::vector<std::string>* messages = nullptr) {
  ImportRun run(settings, db);
  ImportOptions options = optionsFor(settings, isUpdate);
  if (messages) {
    options.events.onFoundPath = [messages](const std::string& t) {
      if (!t.empty() && t[0] == ' ') messages->push_back(t);
    };
    options.events.onMessage = [messages](const std::string& t) { messages->push_back(t); };
  }
  return run.execute(options);
}

// Columns whose values are times of the run, not results of the import.
inline bool isTimeColumn(const std::string& table, const std::string& column) {
  return (table == "project" && (column == "start_date_time" || column == "end_date_time" ||
                                 column == "elapsed_time")) ||
         (table == "file" && column == "elapsed_milliseconds");
}

// Every row of every snapshot table in id order, time columns left out.
inline std::vector<std::string> dumpSnapshot(db::DataBase& db) {
  std::vector<std::string> rows;
  for (const auto& table : store::snapshotTables()) {
    auto cursor = db.openQuery("SELECT * FROM " + db.quoteIdentifier(table.tableName) + " ORDER BY id");
    while (cursor->next()) {
      std::string row = table.tableName + ":";
      for (int c = 0; c < cursor->columnCount(); ++c) {
        if (isTimeColumn(table.tableName, cursor->columnName(c))) continue;
        row += cursor->isNull(c) ? std::string("<null>") : std::string(cursor->text(c));
        row += "|";
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// A dump with its dpc rows as a set: without their ids, sorted. An update keeps the ids of the
// dependency rows that stay and adds the others after them, so only the rows themselves are a
// full import's.
inline std::vector<std::string> withDpcAsRowSet(std::vector<std::string> dump) {
  static const std::string kDpc = "dpc:";
  auto isDpc = [](const std::string& row) { return row.compare(0, kDpc.size(), kDpc) == 0; };
  auto first = std::find_if(dump.begin(), dump.end(), isDpc);
  auto last = std::find_if_not(first, dump.end(), isDpc);
  for (auto row = first; row != last; ++row) *row = kDpc + row->substr(row->find('|') + 1);
  std::sort(first, last);
  return dump;
}

inline std::vector<std::string> column(db::DataBase& db, const std::string& sql) {
  std::vector<std::string> values;
  auto cursor = db.openQuery(sql);
  while (cursor->next()) {
    std::string row;
    for (int c = 0; c < cursor->columnCount(); ++c) row += (c ? "|" : "") + std::string(cursor->text(c));
    values.push_back(row);
  }
  return values;
}

}  // namespace qm::import::testing
