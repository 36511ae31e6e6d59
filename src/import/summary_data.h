#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/work_aside.h"
#include "import/summary_html_builder.h"


namespace qm::import {

// One row of the `summary` table.
struct SummaryRow {
  std::string name;
  std::int64_t tValue = 0, pValue = 0, vValue = 0;
};

// Refills the `summary` table with the row counts per kind of code object, all, project and
// vendor. The old rows are deleted only when the snapshot is valid.
void updateSummaryData(db::DataBase& db, bool hasValidSnapshot);

// The same refill, its counting done on a connection of its own from creation on: the counted
// tables are complete once the file phase is over, and each count walks a whole table. In
// SQLite the counts are read aside and written by finish(); with a server the statements
// themselves run aside, each writing its row. A table whose statement cannot count (no
// is_vendor column) is left to finish(), which runs it on the caller's connection.
class SummaryRefill {
 public:
  SummaryRefill(const db::DataBase& db, bool hasValidSnapshot);
  ~SummaryRefill();
  SummaryRefill(const SummaryRefill&) = delete;
  SummaryRefill& operator=(const SummaryRefill&) = delete;
  // Waits for the connection aside; nothing is written on `db` yet.
  void wait();
  // Writes what is left on `db`, in the order of the plain refill.
  void finish(db::DataBase& db);

  struct Aside;

 private:
  bool hasValidSnapshot_;
  bool rowsWrittenAside_;
  db::WorkAside<std::shared_ptr<Aside>> aside_;
  std::shared_ptr<Aside> done_;
};

// The summary of an update, worked out from the one the last run wrote: the counts of the rows
// the update removes are taken off and those of the rows it adds put on, instead of counting
// every table again. The rows and ids are those a refill writes. A stored summary without the
// rows a refill writes is refilled instead.
class SummaryUpdate {
 public:
  explicit SummaryUpdate(db::DataBase& db);
  // Counts the rows of these files and directories, before they are deleted.
  void removing(db::DataBase& db, const std::vector<int>& fileIds, const std::vector<int>& dirIds);
  // Notes where each table's ids stand before the update adds rows.
  void adding(db::DataBase& db);
  // Counts the rows added since adding() and replaces the summary rows.
  void write(db::DataBase& db);

 private:
  struct Counted {
    std::string table;
    SummaryRow row;
    std::int64_t lastIdBefore = -1;  // -1: nothing added
  };
  std::vector<Counted> counted_;  // in the order of the summary's rows
  bool usable_ = false;
};

// The stored summary rows in id order.
std::vector<SummaryRow> loadSummaryRows(db::DataBase& db);

// What the summary page shows, read from the snapshot.
SummaryPageData loadSummaryPageData(db::DataBase& db, const std::string& databaseName, bool hasValidSnapshot);

}  // namespace qm::import
