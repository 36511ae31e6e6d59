#include "store/count_statements.h"

namespace qm::store {

std::string vendorCountsSql(const db::DataBase& db, const std::string& table) {
  return "SELECT COUNT(*), COALESCE(SUM(CASE WHEN is_vendor='0' THEN 1 ELSE 0 END), 0), "
         "COALESCE(SUM(CASE WHEN is_vendor='1' THEN 1 ELSE 0 END), 0) FROM " + db.quoteIdentifier(table);
}

std::string summaryRowSql(const db::DataBase& db, int id, const std::string& label, const std::string& table) {
  // One pass over the table for its three counts: a subquery for each would read it three
  // times.
  return "INSERT INTO " + db.quoteIdentifier("summary") + " (id, name, t_value, p_value, v_value) SELECT " +
         std::to_string(id) + ", '" + label + "', " + vendorCountsSql(db, table).substr(std::string("SELECT ").size());
}

std::vector<std::string> dependencyCountSql(const db::DataBase& db, const std::string& table, const std::string& code) {
  if (db.dialect() == db::SqlDialect::MySql)
    return {"update " + table + " c set dependency_count = (select count(*) from dpc d where d.object_type = '" + code +
                "' and d.object_namespace = c.namespace and d.object_name = c.name)",
            "update " + table +
                " c set related_dependency_count = (select count(*) from dpc d where d.dpc_object_type = '" + code +
                "' and d.dpc_object_namespace = c.namespace and d.dpc_object_name = c.name)"};
  // Both counts in one pass over the type's rows. Only rows whose counts change are written,
  // as a server does by itself: after an update most stay, and a row written again would cost
  // its page a copy into the log and the database file.
  const std::string t = db.quoteIdentifier(table);
  const std::string dependencies = "(select count(*) from dpc d where d.object_type = '" + code +
                                   "' and d.object_namespace = " + t + ".namespace and d.object_name = " + t + ".name)";
  const std::string related = "(select count(*) from dpc d where d.dpc_object_type = '" + code +
                              "' and d.dpc_object_namespace = " + t + ".namespace and d.dpc_object_name = " + t +
                              ".name)";
  return {"update " + t + " set dependency_count = " + dependencies + ", related_dependency_count = " + related +
          " where dependency_count is not " + dependencies + " or related_dependency_count is not " + related};
}

}  // namespace qm::store
