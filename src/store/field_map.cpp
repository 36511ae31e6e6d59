/*
 * Builds an optional SQL condition on a list of ids.
 */
#include "store/field_map.h"

namespace qm::store {

std::string whereIdIn(const TableDef& table, std::string_view column, const std::vector<int>* ids) {
  if (!ids) return {};
  if (!table.hasColumn(column))
    throw std::logic_error("Table " + table.tableName + " has no column " + std::string(column));
  std::string list;
  for (int id : *ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  // An empty list becomes IN (NULL), which matches no row, while a null pointer leaves the query
  // unrestricted.
  return " WHERE " + std::string(column) + " IN (" + (list.empty() ? std::string("NULL") : list) + ")";
}

}  // namespace qm::store
