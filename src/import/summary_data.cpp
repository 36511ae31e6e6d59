#include "import/summary_data.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <string_view>

#include "db/active_record.h"
#include "db/data_base.h"
#include "import/snapshot_rows.h"
#include "store/count_statements.h"
#include "store/field_map.h"
#include "store/row_builder.h"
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

const store::FieldMap<SummaryRow>& summaryFields() {
  static const store::FieldMap<SummaryRow> map{"summary",
                                               {{"name", &SummaryRow::name},
                                                {"t_value", &SummaryRow::tValue},
                                                {"p_value", &SummaryRow::pValue},
                                                {"v_value", &SummaryRow::vValue}}};
  return map;
}

// One summary row with the id the program gives it. The caller flushes: the rows then reach
// the store in one transaction, where a commit each would write the table's pages again.
void insertSummaryRow(db::DataBase& db, int id, const SummaryRow& row) {
  db::ActiveRecord record("summary", [&db](db::ActiveRecord& r) { db.save(r); });
  store::RowBuilder rows(record);
  rows.append(id);
  summaryFields().write(row, rows);
  rows.post();
}

std::string labelOf(const store::TableDef& table) { return table.dataSetName.substr(7); }

// A summary row's id is its table's place among the counted tables that can be counted, in
// table order: the ids a refill into an empty table hands out, given by the program so that a
// server, whose counter goes on after the refill's DELETE, gives the same ones as SQLite.
// 0 for a table whose statement cannot count.
int summaryRowId(const std::string& table) {
  int id = 0;
  for (const auto& t : store::snapshotTables()) {
    if (!isCounted(t.tableName) || !t.hasColumn("is_vendor")) continue;
    ++id;
    if (t.tableName == table) return id;
  }
  return 0;
}

// The statement of one table, with the row's id.
std::string refillSql(db::DataBase& db, const std::string& label, const std::string& name) {
  return store::summaryRowSql(db, summaryRowId(name), label, name);
}

// The tables counted aside: those the statement can count.
bool countedAside(const store::TableDef& table) { return isCounted(table.tableName) && table.hasColumn("is_vendor"); }

}  // namespace

struct SummaryRefill::Aside {
  // SQLite: the counts read, by table name.
  std::map<std::string, SummaryRow> counts;
  // Server: the tables whose statement ran aside.
  std::set<std::string> written;
  // Server: rows of a failed refill may be left, since it ran without a transaction.
  bool leftRows = false;
};

namespace {

// Writes the summary rows in table order: a table the connection aside dealt with is taken
// from there (its counts, or its row already written); every other one is counted by its
// statement, here.
void writeSummaryRows(db::DataBase& db, const SummaryRefill::Aside* aside) {
  for (const auto& table : store::snapshotTables()) {
    if (!isCounted(table.tableName)) continue;
    const std::string& name = table.tableName;
    if (aside && aside->written.count(name)) continue;
    if (aside) {
      if (auto it = aside->counts.find(name); it != aside->counts.end()) {
        insertSummaryRow(db, summaryRowId(name), it->second);
        continue;
      }
    }
    // The `node` table has no is_vendor column: its statement fails and writes nothing.
    // Every other refill statement must succeed, or the summary would lose rows unnoticed.
    if (table.hasColumn("is_vendor"))
      db.execute(refillSql(db, labelOf(table), name));
    else
      db.execSql(refillSql(db, labelOf(table), name));
  }
  db.flush();
}

}  // namespace

void updateSummaryData(db::DataBase& db, bool hasValidSnapshot) {
  if (hasValidSnapshot) db.execute("DELETE FROM summary");
  writeSummaryRows(db, nullptr);
}

SummaryRefill::SummaryRefill(const db::DataBase& db, bool hasValidSnapshot)
    : hasValidSnapshot_(hasValidSnapshot), rowsWrittenAside_(db.writesInParallel()) {
  // Whatever is not done aside is done by finish().
  aside_ = db::WorkAside<std::shared_ptr<Aside>>(db, [hasValidSnapshot](db::DataBase& connection,
                                                                         const db::AsideStop& stop) {
    auto aside = std::make_shared<Aside>();
    bool inTransaction = false;
    try {
      std::vector<std::string> tables;
      connection.getTableNames(tables);
      auto exists = [&](const std::string& name) {
        return std::find(tables.begin(), tables.end(), name) != tables.end();
      };
      // A store that takes several writers at once writes the rows aside; the embedded store's
      // one writer is the run's, so the counts are read here and written by finish().
      const bool writeRows = connection.writesInParallel();
      // Old rows are replaced in one transaction: a run that stops, or a statement that
      // fails, leaves them. A new table has none, and its statements hold no table locks
      // beyond their own, so that it may count beside a full import's index statements.
      if (writeRows && hasValidSnapshot) {
        connection.execute("START TRANSACTION");
        inTransaction = true;
        connection.execute("DELETE FROM summary");
      }
      for (const auto& table : store::snapshotTables()) {
        if (stop.requested()) throw std::runtime_error("stopped");
        if (!countedAside(table) || !exists(table.tableName)) continue;
        if (writeRows) {
          connection.execute(refillSql(connection, labelOf(table), table.tableName));
          aside->written.insert(table.tableName);
          continue;
        }
        auto cursor = connection.openQuery(store::vendorCountsSql(connection, table.tableName));
        if (cursor->next())
          aside->counts[table.tableName] = {labelOf(table), cursor->integer(0), cursor->integer(1), cursor->integer(2)};
      }
      if (inTransaction) connection.execute("COMMIT");
    } catch (const std::exception&) {
      aside->leftRows = !inTransaction && !aside->written.empty();
      aside->written.clear();
      aside->counts.clear();
      if (inTransaction) try {
          connection.execute("ROLLBACK");
        } catch (const std::exception&) {
        }
    }
    return aside;
  });
}

// A run that ends early does not wait for the rest of the counting: aside_ is asked to stop.
SummaryRefill::~SummaryRefill() = default;

void SummaryRefill::wait() {
  if (!aside_.valid()) return;
  try {
    done_ = aside_.get();
  } catch (const std::exception&) {
    // No connection aside: finish() counts every table.
  }
}

void SummaryRefill::finish(db::DataBase& db) {
  wait();
  // A server's aside connection has deleted the old rows when it wrote its rows.
  bool deleted = rowsWrittenAside_ && done_ && !done_->written.empty();
  if ((hasValidSnapshot_ && !deleted) || (done_ && done_->leftRows)) db.execute("DELETE FROM summary");
  writeSummaryRows(db, done_.get());
}

namespace {

// Adds the counts of the rows `where` selects (all, project, vendor) to `row`, `sign` times.
void addCounts(db::DataBase& db, const std::string& table, const std::string& where, int sign, SummaryRow& row) {
  auto cursor = db.openQuery(store::vendorCountsSql(db, table) + " WHERE " + where);
  if (!cursor->next()) return;
  row.tValue += sign * cursor->integer(0);
  row.pValue += sign * cursor->integer(1);
  row.vValue += sign * cursor->integer(2);
}

std::string idList(const std::vector<int>& ids, size_t start, size_t count) {
  std::string list;
  for (size_t i = start; i < ids.size() && i < start + count; ++i) list += (list.empty() ? "" : ",") + std::to_string(ids[i]);
  return list;
}

// "column IN (...)" terms of at most 500 ids each.
std::vector<std::string> inLists(const std::string& column, const std::vector<int>& ids) {
  std::vector<std::string> terms;
  for (size_t start = 0; start < ids.size(); start += 500) terms.push_back(column + " IN (" + idList(ids, start, 500) + ")");
  return terms;
}

}  // namespace

SummaryUpdate::SummaryUpdate(db::DataBase& db) {
  std::vector<SummaryRow> stored = loadSummaryRows(db);
  for (const auto& table : store::snapshotTables())
    if (countedAside(table)) counted_.push_back({table.tableName, {labelOf(table), 0, 0, 0}, -1});
  usable_ = stored.size() == counted_.size();
  for (size_t i = 0; usable_ && i < stored.size(); ++i) {
    usable_ = stored[i].name == counted_[i].row.name;
    counted_[i].row = stored[i];
  }
}

void SummaryUpdate::removing(db::DataBase& db, const std::vector<int>& fileIds, const std::vector<int>& dirIds) {
  if (!usable_) return;
  for (auto& c : counted_) {
    const store::TableDef& table = *store::findTable(c.table);
    std::vector<std::string> terms;
    if (c.table == "file")
      terms = inLists("id", fileIds);
    else if (c.table == "dir")
      terms = inLists("id", dirIds);
    else if (table.hasColumn("file_id"))
      terms = inLists("file_id", fileIds);
    for (const auto& term : terms) addCounts(db, c.table, term, -1, c.row);
  }
}

void SummaryUpdate::adding(db::DataBase& db) {
  if (!usable_) return;
  for (auto& c : counted_) c.lastIdBefore = db.getMaxId(c.table);
}

void SummaryUpdate::write(db::DataBase& db) {
  if (!usable_) {
    updateSummaryData(db, true);
    return;
  }
  for (auto& c : counted_)
    if (c.lastIdBefore >= 0) addCounts(db, c.table, "id > " + std::to_string(c.lastIdBefore), 1, c.row);
  db.execute("DELETE FROM summary");
  for (const auto& c : counted_) insertSummaryRow(db, summaryRowId(c.table), c.row);
  db.flush();
}

std::vector<SummaryRow> loadSummaryRows(db::DataBase& db) {
  return store::selectRows(db, summaryFields());
}

SummaryPageData loadSummaryPageData(db::DataBase& db, const std::string& databaseName, bool hasValidSnapshot) {
  SummaryPageData data;
  data.hasValidSnapshot = hasValidSnapshot;
  data.databaseName = databaseName;
  data.hasDatabase = db.databaseExists(databaseName);
  if (!hasValidSnapshot) return data;
  if (auto project = loadStoredProject(db)) {
    data.dir = project->dir;
    data.endDateTime = project->endDateTime;
    data.vendorDirs = project->vendorDirs;
    data.elapsedTime = project->elapsedTime;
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
