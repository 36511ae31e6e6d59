#include "import/summary_data.h"

#include <algorithm>
#include <string_view>

#include "db/data_base.h"
#include "store/snapshot_schema.h"

namespace qm::import {

namespace {

const std::string_view kCounted[] = {
    "argument", "class",    "comment", "const",  "dir",           "enum",    "error_handling", "file",
    "function", "function_call", "if_condition", "interface", "loop_condition", "method", "method_call",
    "name_space", "node",   "object_create", "property", "return_statement", "string", "trait", "var"};

bool isCounted(const std::string& table) {
  return std::find(std::begin(kCounted), std::end(kCounted), table) != std::end(kCounted);
}

// The three counts in one pass over the table.
std::string sqliteCountsSql(db::DataBase& db, const std::string& table) {
  return "SELECT COUNT(*), COALESCE(SUM(CASE WHEN is_vendor='0' THEN 1 ELSE 0 END), 0), "
         "COALESCE(SUM(CASE WHEN is_vendor='1' THEN 1 ELSE 0 END), 0) FROM " + db.quoteIdentifier(table);
}

std::string labelOf(const store::TableDef& table) { return table.dataSetName.substr(7); }

}  // namespace

std::future<SummaryCounts> countSummaryTablesAside(const db::DataBase& db) {
  if (db.dialect() != db::SqlDialect::Sqlite) return std::async(std::launch::deferred, [] { return SummaryCounts{}; });
  return std::async(std::launch::async, [config = db.config()] {
    // Whatever is not counted here is counted by the refill.
    SummaryCounts counts;
    try {
      db::DataBase connection(config);
      if (!connection.connect()) return counts;
      connection.setDatabaseName(config.dataBaseName);
      std::vector<std::string> tables;
      connection.getTableNames(tables);
      for (const auto& table : store::snapshotTables()) {
        // A table that is missing or lacks a column is left to the refill, which meets the
        // statement's error as it always does.
        if (!isCounted(table.tableName) || !table.hasColumn("is_vendor") ||
            std::find(tables.begin(), tables.end(), table.tableName) == tables.end())
          continue;
        auto cursor = connection.openQuery(sqliteCountsSql(connection, table.tableName));
        if (cursor->next())
          counts[table.tableName] = {labelOf(table), cursor->integer(0), cursor->integer(1), cursor->integer(2)};
      }
    } catch (const std::exception&) {
    }
    return counts;
  });
}

void updateSummaryData(db::DataBase& db, bool hasValidSnapshot, const SummaryCounts& counts) {
  if (hasValidSnapshot) db.execSql("DELETE FROM summary");
  bool mySql = db.dialect() == db::SqlDialect::MySql;
  for (const auto& table : store::snapshotTables()) {
    if (!isCounted(table.tableName)) continue;
    std::string label = labelOf(table);
    const std::string& name = table.tableName;
    if (auto it = counts.find(name); it != counts.end()) {
      const SummaryRow& c = it->second;
      db.execCmd({"INSERT INTO summary (name, t_value, p_value, v_value) VALUES (?, ?, ?, ?)",
                  {label, c.tValue, c.pValue, c.vValue}});
      continue;
    }
    // The `node` table has no is_vendor column: its statement fails and writes nothing.
    if (mySql) {
      db.execSql("INSERT INTO summary SET name=\"" + label + "\", " + "t_value = (select count(*) from " + name +
                 ")," + "p_value = (select count(*) from " + name + " WHERE is_vendor=\"0\")," +
                 "v_value = (select count(*) from " + name + " WHERE is_vendor=\"1\")");
    } else {
      db.execSql("INSERT INTO summary (name, t_value, p_value, v_value) SELECT '" + label + "', " +
                 sqliteCountsSql(db, name).substr(std::string("SELECT ").size()));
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
