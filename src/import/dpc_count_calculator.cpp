/*
 * Fills the dependency counts of four type tables, one table after another, by running the SQL
 * statements generated for each. Both handlers are optional, and without a progress handler the
 * run can't be stopped.
 */
#include "import/dpc_count_calculator.h"

#include <string>

#include "db/data_base.h"
#include "store/count_statements.h"
#include "store/snapshot_schema.h"

namespace qm::import {

const store::TableIndex& incomingDpcIndex() {
  // Without it each type's incoming count would scan the whole table.
  static const store::TableIndex index{"dpc", {"idx_dpc_object_type__dpc_object_namespace__dpc_object_name",
                                               {"dpc_object_type", "dpc_object_namespace", "dpc_object_name"}}};
  return index;
}

bool DpcCountCalculator::execute(db::DataBase& db) {
  struct Item {
    const char* table;
    const char* code;
  };
  static const Item kItems[] = {{"class", "C"}, {"enum", "E"}, {"interface", "I"}, {"trait", "T"}};
  if (onStart) onStart(4);
  int index = 0;
  for (const auto& item : kItems) {
    for (const std::string& statement : store::dependencyCountSql(db, item.table, item.code)) db.execute(statement);
    bool stop = false;
    if (onProgress) onProgress(++index, stop);
    // Stopping takes effect between tables, once all statements of the current one have run. A
    // stop asked for at index 4 still returns false, although every table has been processed.
    if (stop) return false;
  }
  return true;
}

}  // namespace qm::import
