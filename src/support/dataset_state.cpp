#include "support/dataset_state.h"

#include <algorithm>

#include "support/text.h"

namespace qm {

KxDataSetState KxDataSetHelper::getState(MemTable& table) {
  KxDataSetState state;
  state.controlsDisabled = table.controlsDisabled();
  if (!state.controlsDisabled) table.disableControls();
  state.bookmark = table.getBookmark();
  state.useBookMark = true;
  state.filtered = table.filtered();
  state.filter = table.filter();
  state.indexFieldNames = table.indexFieldNames();
  state.indexName = table.indexName();
  return state;
}

void KxDataSetHelper::setState(MemTable& table, const KxDataSetState& state) {
  if (table.filter() != state.filter) table.setFilter(state.filter);
  table.setFiltered(state.filtered);
  if (state.indexName.empty())
    table.setIndexFieldNames(state.indexFieldNames);
  else
    table.setIndexName(state.indexName);
  if (state.useBookMark && state.bookmark.isValid()) table.gotoBookmark(state.bookmark);
  if (state.controlsDisabled) return;
  table.setTag(-1);
  table.enableControls();
  table.setTag(0);
}

std::string KxDataSetHelper::fieldValuesFilter(const std::vector<std::string>& fieldNames,
                                               const std::vector<std::string>& values) {
  if (fieldNames.size() != values.size())
    throw MemTableError("Field names and values differ in number (" + std::to_string(fieldNames.size()) +
                        " and " + std::to_string(values.size()) + ")");
  std::string filter;
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    if (i > 0) filter += " and ";
    filter += fieldNames[i] + " = '" + text::replaceAll(values[i], "'", "''") + "'";
  }
  return filter;
}

void KxDataSetHelper::filterByFieldValues(MemTable& table, const std::vector<std::string>& fieldNames,
                                          const std::vector<std::string>& values) {
  table.setFilter(fieldValuesFilter(fieldNames, values));
  table.setFiltered(true);
}

void KxDataSetHelper::cloneRecord(MemTable& table) {
  RowId source = table.currentRow();
  if (source == kNoRow) throw MemTableError("Table " + table.name() + " has no current record to copy");
  int idField = table.fieldIndex("id");
  table.append();
  for (int f = 0; f < table.fieldCount(); ++f) {
    if (f == idField || table.isNullAt(source, f)) continue;
    switch (table.fieldDefs()[static_cast<size_t>(f)].type) {
      case FieldType::AutoInc:
      case FieldType::Integer: table.setAsInteger(f, table.integerAt(source, f)); break;
      case FieldType::Float: table.setAsFloat(f, table.floatAt(source, f)); break;
      case FieldType::Boolean: table.setAsBoolean(f, table.booleanAt(source, f)); break;
      case FieldType::String:
      case FieldType::Memo: table.setAsString(f, table.textAt(source, f)); break;
    }
  }
  // Setting the id before the post (rather than posting twice) keeps the copy current
  // even when a filter or sort would move it.
  if (idField >= 0 && table.asInteger(idField) == 0)
    table.setAsInteger(idField, getMaxValue(table, "id") + 1);
  table.post();
}

std::int64_t KxDataSetHelper::getMaxValue(const MemTable& table, std::string_view fieldName) {
  int field = table.fieldIndex(fieldName);
  if (field < 0) throw MemTableError("Field '" + std::string(fieldName) + "' not found in " + table.name());
  std::int64_t best = 0;
  for (RowId row = 0; row < table.rowLimit(); ++row)
    if (table.rowExists(row)) best = std::max(best, table.integerAt(row, field));
  return best;
}

}  // namespace qm
