#include "import/dpc_count_calculator.h"

#include <string>

#include "db/data_base.h"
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
    std::string code = item.code;
    if (db.dialect() == db::SqlDialect::MySql) {
      std::string table = item.table;
      db.execute("update " + table + " c set dependency_count = (select count(*) from dpc d where d.object_type = '" + code +
                 "' and d.object_namespace = c.namespace and d.object_name = c.name)");
      db.execute("update " + table + " c set related_dependency_count = (select count(*) from dpc d where d.dpc_object_type = '" + code +
                 "' and d.dpc_object_namespace = c.namespace and d.dpc_object_name = c.name)");
    } else {
      // Both counts in one pass over the type's rows. Only rows whose counts change are
      // written, as a server does by itself: after an update most stay, and a row written
      // again would cost its page a copy into the log and the database file.
      std::string t = db.quoteIdentifier(item.table);
      std::string dependencies = "(select count(*) from dpc d where d.object_type = '" + code +
                                 "' and d.object_namespace = " + t + ".namespace and d.object_name = " + t + ".name)";
      std::string related = "(select count(*) from dpc d where d.dpc_object_type = '" + code +
                            "' and d.dpc_object_namespace = " + t + ".namespace and d.dpc_object_name = " + t + ".name)";
      db.execute("update " + t + " set dependency_count = " + dependencies + ", related_dependency_count = " + related +
                 " where dependency_count is not " + dependencies + " or related_dependency_count is not " + related);
    }
    bool stop = false;
    if (onProgress) onProgress(++index, stop);
    if (stop) return false;
  }
  return true;
}

}  // namespace qm::import
