#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/scratch_files.h"
#include "db/data_base.h"
#include "store/code_db_data.h"

namespace qm::browse::testing {

// A snapshot container whose tables are filled in memory and marked loaded, so nothing is
// read from the (empty, embedded) store behind it.
struct MemorySnapshot {
  explicit MemorySnapshot(const std::string& name)
      : dataBase(config(qm::testing::scratchDir("browse", name))), codeData(dataBase, {}) {}

  static db::DataBaseConfig config(const std::filesystem::path& dir) {
    db::DataBaseConfig c;
    c.storageDir = dir.string();
    return c;
  }

  using Row = std::vector<std::pair<std::string, std::string>>;

  // Appends rows (column = value) to a table and marks it loaded.
  store::DataSetBase& fill(const std::string& dataSetName, const std::vector<Row>& rows) {
    store::DataSetBase& table = codeData.getDataSet(dataSetName);
    for (const Row& row : rows) {
      table.append();
      for (const auto& [column, value] : row) table.fieldByName(column).setAsString(value);
      table.post();
    }
    table.isLoaded = true;
    return table;
  }

  db::DataBase dataBase;
  store::CodeDbData codeData;
};

}  // namespace qm::browse::testing
