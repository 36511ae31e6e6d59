#pragma once

#include <string>
#include <vector>

#include "db/data_base.h"

// The statements that count rows of a snapshot's tables, in the connection's dialect.
namespace qm::store {

// The three counts of a table's rows in one pass: all, project (is_vendor '0') and vendor
// ('1'); a WHERE clause may follow.
std::string vendorCountsSql(const db::DataBase& db, const std::string& table);

// Writes the summary row `id` of a table from its counts.
std::string summaryRowSql(const db::DataBase& db, int id, const std::string& label, const std::string& table);

// Sets dependency_count and related_dependency_count of the types in `table` (object code
// `code`) from the dpc rows naming them.
std::vector<std::string> dependencyCountSql(const db::DataBase& db, const std::string& table, const std::string& code);

}  // namespace qm::store
