#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "import/summary_html_builder.h"

namespace qm::db {
class DataBase;
}

namespace qm::import {

// One row of the `summary` table.
struct SummaryRow {
  std::string name;
  std::int64_t tValue = 0, pValue = 0, vValue = 0;
};

// Counts of the tables the summary covers, by table name, read ahead of the refill.
using SummaryCounts = std::map<std::string, SummaryRow>;

// In SQLite, reads the summary's counts on a connection of its own, from the rows committed
// now: the file tables are complete before the node tree and the dependencies are built, and
// their counts need a walk over each table. A server gets no early counts (empty result).
std::future<SummaryCounts> countSummaryTablesAside(const db::DataBase& db);

// Refills the `summary` table with the row counts per kind of code object, all, project and
// vendor. The old rows are deleted only when the snapshot is valid. A table found in
// `counts` gets those; the others are counted now.
void updateSummaryData(db::DataBase& db, bool hasValidSnapshot, const SummaryCounts& counts = {});

// The stored summary rows in id order.
std::vector<SummaryRow> loadSummaryRows(db::DataBase& db);

// What the summary page shows, read from the snapshot.
SummaryPageData loadSummaryPageData(db::DataBase& db, const std::string& databaseName, bool hasValidSnapshot);

}  // namespace qm::import
