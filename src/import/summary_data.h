#pragma once

#include <cstdint>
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

// Refills the `summary` table with the row counts per kind of code object, all, project and
// vendor. The old rows are deleted only when the snapshot is valid.
void updateSummaryData(db::DataBase& db, bool hasValidSnapshot);

// The stored summary rows in id order.
std::vector<SummaryRow> loadSummaryRows(db::DataBase& db);

// What the summary page shows, read from the snapshot.
SummaryPageData loadSummaryPageData(db::DataBase& db, const std::string& databaseName, bool hasValidSnapshot);

}  // namespace qm::import
