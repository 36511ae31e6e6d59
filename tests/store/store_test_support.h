#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/test_store.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "php/code_structure.h"
#include "php/php_code_to_cs_file_converter.h"
#include "store/code_data_to_sql.h"
#include "store/cs_file_to_dataset_converter.h"
#include "support/text.h"

namespace qm::store::testing {

// A scratch folder of the test run, unique per call.
inline std::filesystem::path scratchDir(const std::string& name) {
  static std::atomic<int> counter{0};
  const char* tmp = std::getenv("QM_TEST_TMP");
  std::filesystem::path dir = tmp && *tmp ? tmp : std::filesystem::temp_directory_path();
  dir /= "store-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A fresh embedded snapshot database with every table, a repository and a converter.
struct SqliteSnapshot {
  explicit SqliteSnapshot(const std::string& name)
      : dir(scratchDir(name)),
        store(::qm::testing::Store::Sqlite, dir, "snapshot"),
        dataBase(store.create().db()),
        repository(dataBase),
        converter(repository) {
    CodeDataToSql tables(dataBase);
    tables.createTables();
    tables.createDpcTable();
    for (const TableDef& t : snapshotTables())
      if (t.tableName == "node") tables.createTable(t);
  }

  std::filesystem::path dir;
  ::qm::testing::TestStore store;
  db::DataBase& dataBase;
  db::ActiveRecordRepository repository;
  CSFileToDatasetConverter converter;
};

// Parses PHP text (Windows-1252 bytes) as the import run does and sets the file facts.
inline php::CSFile parsePhp(const std::string& relativeName, const std::string& content) {
  php::CSFile file(relativeName);
  file.content = content;
  file.size = static_cast<int32_t>(content.size());
  file.md5 = "0123456789abcdef0123456789abcdef";
  php::PHPCodeToCSFileConverter driver;
  driver.execute(file, file.content);
  file.elapsedMilliseconds = 0;  // machine-dependent; fixed for comparisons
  return file;
}

// Every written (non-NULL) column of every row of a table, one line per row:
// "table id | column=value | ...". CR and LF in values show as \r and \n.
inline std::string dumpTable(db::DataBase& dataBase, const TableDef& table) {
  std::string out;
  auto cursor = dataBase.openQuery("SELECT * FROM " + dataBase.quoteIdentifier(table.tableName) +
                                   " ORDER BY " + dataBase.quoteIdentifier("id"));
  while (cursor->next()) {
    std::string line = table.tableName;
    for (int c = 0; c < cursor->columnCount(); ++c) {
      if (cursor->isNull(c)) continue;
      const std::string name = cursor->columnName(c);
      std::string value(cursor->text(c));
      const ColumnDef* column = table.findColumn(name);
      if (column && column->type == ColumnType::Float) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", cursor->real(c));
        value = buf;
      }
      value = text::replaceAll(text::replaceAll(value, "\r", "\\r"), "\n", "\\n");
      line += name == "id" ? " " + value : " | " + name + "=" + value;
    }
    out += line + "\n";
  }
  return out;
}

inline std::string dumpTables(db::DataBase& dataBase) {
  std::string out;
  for (const TableDef& t : snapshotTables()) out += dumpTable(dataBase, t);
  return out;
}

}  // namespace qm::store::testing
