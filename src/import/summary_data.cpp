#include "import/summary_data.h"

#include <algorithm>
#include <string_view>

#include "db/data_base.h"
#include "store/snapshot_schema.h"

namespace qm::import {

void updateSummaryData(db::DataBase& db, bool hasValidSnapshot) {
  static const std::string_view kCounted[] = {
      "argument", "class",    "comment", "const",  "dir",           "enum",    "error_handling", "file",
      "function", "function_call", "if_condition", "interface", "loop_condition", "method", "method_call",
      "name_space", "node",   "object_create", "property", "return_statement", "string", "trait", "var"};
  if (hasValidSnapshot) db.execSql("DELETE FROM summary");
  bool mySql = db.dialect() == db::SqlDialect::MySql;
  for (const auto& table : store::snapshotTables()) {
    if (std::find(std::begin(kCounted), std::end(kCounted), table.tableName) == std::end(kCounted)) continue;
    std::string label = table.dataSetName.substr(7);
    const std::string& name = table.tableName;
    // The `node` table has no is_vendor column: its statement fails and writes nothing.
    if (mySql) {
      db.execSql("INSERT INTO summary SET name=\"" + label + "\", " + "t_value = (select count(*) from " + name +
                 ")," + "p_value = (select count(*) from " + name + " WHERE is_vendor=\"0\")," +
                 "v_value = (select count(*) from " + name + " WHERE is_vendor=\"1\")");
    } else {
      // The three counts in one pass over the table.
      std::string t = db.quoteIdentifier(name);
      db.execSql("INSERT INTO summary (name, t_value, p_value, v_value) SELECT '" + label +
                 "', COUNT(*), COALESCE(SUM(CASE WHEN is_vendor='0' THEN 1 ELSE 0 END), 0), "
                 "COALESCE(SUM(CASE WHEN is_vendor='1' THEN 1 ELSE 0 END), 0) FROM " + t);
    }
  }
}

std::vector<SummaryRow> loadSummaryRows(db::DataBase& db) {
  std::vector<SummaryRow> rows;
  auto cursor = db.openQuery("SELECT name, t_value, p_value, v_value FROM summary ORDER BY id");
  while (cursor->next())
    rows.push_back({std::string(cursor->text(0)), cursor->integer(1), cursor->integer(2), cursor->integer(3)});
  return rows;
}

SummaryPageData loadSummaryPageData(db::DataBase& db, const std::string& databaseName, bool hasValidSnapshot) {
  SummaryPageData data;
  data.hasValidSnapshot = hasValidSnapshot;
  data.databaseName = databaseName;
  data.hasDatabase = db.databaseExists(databaseName);
  if (!hasValidSnapshot) return data;
  auto project = db.openQuery("SELECT dir, end_date_time, vendor_dirs, elapsed_time FROM project ORDER BY id LIMIT 1");
  if (project->next()) {
    data.dir = std::string(project->text(0));
    data.endDateTime = std::string(project->text(1));
    data.vendorDirs = std::string(project->text(2));
    data.elapsedTime = static_cast<int>(project->integer(3));
  }
  if (!data.hasDatabase) return data;
  for (const auto& row : loadSummaryRows(db)) data.totals.emplace(row.name, row.tValue);
  data.lineCount = db.getCount("SELECT COALESCE(SUM(line_count), 0) FROM file");
  data.tokenCount = db.getCount("SELECT COALESCE(SUM(total_token_count), 0) FROM file");
  data.sizeBytes = db.getCount("SELECT COALESCE(SUM(size), 0) FROM file");
  data.dependencyCount = db.getRecordCount("dpc");
  return data;
}

}  // namespace qm::import
