#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/data_base.h"
#include "support/mem_table.h"

namespace qm::db {

// Rewrites a WHERE text so that every bare reference to one of Columns reads a column that
// was never written (NULL) as the in-memory table does: "" for texts, "0" for Booleans, 0 for
// numbers. Quoted literals, function names and qualified names are left as they are.
// In SQLite the wrapped value is cast back to the column's affinity, so compared literals
// convert as they would against the bare column. CollationOf names the collation a column compares with where the store would lose it
// through the expression (SQLite); "" adds none.
std::string coalesceNullColumns(std::string_view whereSql, const std::vector<FieldDef>& columns,
                                SqlDialect dialect,
                                const std::function<std::string(const std::string&)>& collationOf = {});

}  // namespace qm::db
