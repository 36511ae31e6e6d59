#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/mem_table.h"

namespace qm {

// The view state of a table (position, filter, sort, whether display updates were already
// suspended), saved by KxDataSetHelper::getState and put back by setState.
struct KxDataSetState {
  bool useBookMark = false;
  Bookmark bookmark;
  bool filtered = false;
  std::string filter;
  std::string indexFieldNames;
  std::string indexName;
  bool controlsDisabled = false;
};

// Operations that move through, filter or re-sort a table without disturbing what a view
// of it shows: take the state, work, restore the state.
class KxDataSetHelper {
 public:
  // Suspends display updates unless they already were, and records position, filter and sort.
  static KxDataSetState getState(MemTable& table);
  // Restores filter, sort and position (a bookmark whose row is gone is ignored) and resumes
  // display updates if getState suspended them; the table's tag is -1 while they resume, so
  // listeners can tell a restore from a move by the user.
  static void setState(MemTable& table, const KxDataSetState& state);

  // "a = 'x' and b = 'O''Neil'": one term per field, quotes inside values doubled.
  static std::string fieldValuesFilter(const std::vector<std::string>& fieldNames,
                                       const std::vector<std::string>& values);
  // Sets that text as the table's filter and switches filtering on.
  static void filterByFieldValues(MemTable& table, const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& values);

  // Appends a copy of the current row (every field but `id`) and posts it; a copy whose `id`
  // would be 0 gets the largest id + 1.
  static void cloneRecord(MemTable& table);

  // The largest integer value of the field over all stored rows (filter or not), at least 0.
  static std::int64_t getMaxValue(const MemTable& table, std::string_view fieldName);
};

}  // namespace qm
