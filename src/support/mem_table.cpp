/*
 * Keeps a table in memory column by column, with a cursor that reads and edits one record at a
 * time. Edits collect in pending_ and reach the columns in post(), while beginRow, the put calls
 * and endRow write to the columns directly. view_ lists the rows the cursor walks and sorted_
 * keeps the sort order including rows the filter hides; sortedValid_ and viewDirty_ let both be
 * rebuilt later instead of after every write. Fields can change only while the table is closed,
 * and createDataSet opens it.
 */
#include "support/mem_table.h"

#include <algorithm>
#include <cmath>

#include "support/cell_text.h"
#include "support/mem_table_column.h"
#include "support/text.h"

namespace qm {

FilterError::FilterError(size_t position, const std::string& problem)
    : MemTableError("Filter error at position " + std::to_string(position) + ": " + problem),
      position_(position),
      problem_(problem) {}

// Relies on each enumerator's value being its letter; fieldTypeFromLetter turns the letter back
// and also accepts lower case.
char fieldTypeLetter(FieldType type) { return static_cast<char>(type); }

FieldType fieldTypeFromLetter(char letter) {
  switch (text::asciiUpper(letter)) {
    case 'A': return FieldType::AutoInc;
    case 'I': return FieldType::Integer;
    case 'S': return FieldType::String;
    case 'B': return FieldType::Boolean;
    case 'F': return FieldType::Float;
    case 'M': return FieldType::Memo;
  }
  throw MemTableError(std::string("Unknown field type '") + letter + "'");
}

// ---- Field ----

const FieldDef& Field::def() const { return table_->defAt(index_); }
// A Field is just a table and an index, so it follows the cursor: the same Field reads another
// record after a move, and the pending values during an edit.
std::string Field::asString() const { return table_->asString(index_); }
std::int64_t Field::asInteger() const { return table_->asInteger(index_); }
double Field::asFloat() const { return table_->asFloat(index_); }
bool Field::asBoolean() const { return table_->asBoolean(index_); }
bool Field::isNull() const { return table_->isNull(index_); }
void Field::setAsString(std::string_view v) const { table_->setAsString(index_, v); }
void Field::setAsInteger(std::int64_t v) const { table_->setAsInteger(index_, v); }
void Field::setAsFloat(double v) const { table_->setAsFloat(index_, v); }
void Field::setAsBoolean(bool v) const { table_->setAsBoolean(index_, v); }
void Field::setNull() const { table_->setNull(index_); }

// ---- structure ----

MemTable::MemTable(std::string name) : name_(std::move(name)) {}
MemTable::~MemTable() = default;

void MemTable::addField(std::string name, FieldType type, int size) {
  if (active()) throw MemTableError("Cannot add field '" + name + "' to an open table");
  if (name.empty()) throw MemTableError("A field needs a name");
  // Names are compared without regard to case, so "Id" and "ID" clash.
  if (fieldIndex(name) >= 0) throw MemTableError("Field '" + name + "' is defined twice");
  if (type == FieldType::String && size <= 0)
    throw MemTableError("String field '" + name + "' needs a size");
  // The size matters for String fields alone, where it limits characters rather than bytes; other
  // types store 0.
  defs_.push_back({std::move(name), type, type == FieldType::String ? size : 0});
}

void MemTable::setFieldDefs(const std::vector<FieldDef>& defs) {
  // The old fields go first, so a definition refused halfway leaves the ones added before it.
  clearFields();
  for (const FieldDef& d : defs) addField(d);
}

void MemTable::clearFields() {
  if (active()) throw MemTableError("Cannot change the fields of an open table");
  defs_.clear();
}

int MemTable::fieldIndex(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (text::equalsIgnoreCase(defs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void MemTable::copyStructure(const MemTable& other) { setFieldDefs(other.defs_); }

const FieldDef& MemTable::defAt(int field) const {
  if (field < 0 || field >= fieldCount())
    throw MemTableError("Field index " + std::to_string(field) + " out of range in " +
                        (name_.empty() ? std::string("table") : name_));
  return defs_[static_cast<size_t>(field)];
}

int MemTable::requireField(std::string_view name) const {
  int i = fieldIndex(name);
  if (i < 0)
    throw MemTableError("Field '" + std::string(name) + "' not found" +
                        (name_.empty() ? std::string() : " in " + name_));
  return i;
}

void MemTable::requireActive() const {
  if (!active()) throw MemTableError("Table " + name_ + " is not open");
}

void MemTable::requireEditing() const {
  if (!isEditing()) throw MemTableError("Table " + name_ + " is not in edit or insert mode");
}

// ---- activation ----

void MemTable::createDataSet() {
  if (defs_.empty()) throw MemTableError("Table " + name_ + " has no fields");
  // Dropping the old columns first keeps columns_ parallel to defs_: the same index addresses a
  // field's definition, column and pending cell.
  close();
  for (const FieldDef& d : defs_) {
    auto c = std::make_unique<Column>();
    c->type = d.type;
    c->size = d.size;
    columns_.push_back(std::move(c));
  }
  pending_.assign(defs_.size(), PendingCell{});
  // Collected once so that endRow need not look through all columns for every loaded row.
  autoIncFields_.clear();
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].type == FieldType::AutoInc) autoIncFields_.push_back(static_cast<int>(i));
  // Must run before the notification, so that whoever reacts to it finds a filter and sort order
  // that fit the current fields.
  rebindDefinitions();
  state_ = TableState::Browse;
  notify(ChangeKind::Reset, -1);
}

// Filter and index definitions outlive close(); the fields may have changed since, so they
// are resolved again and dropped when they no longer fit.
void MemTable::rebindDefinitions() {
  try {
    filterProgram_ = filterText_.empty() ? nullptr : FilterExpression::compile(filterText_, defs_, filterCaseInsensitive_);
  } catch (const FilterError&) {
    // A filter that no longer compiles is switched off altogether, so the table opens unfiltered
    // instead of failing.
    filterText_.clear();
    filterProgram_.reset();
    filtered_ = false;
  }
  std::vector<IndexDef> kept;
  for (IndexDef& d : indexes_) {
    try {
      // Sort keys refer to fields by index, so they are parsed again from the stored names. A
      // definition that fails is not moved to kept and disappears with the swap.
      d.keys = parseIndexFields(d.fields, d.descFields, d.caseInsensitive);
      kept.push_back(std::move(d));
    } catch (const MemTableError&) {
    }
  }
  indexes_.swap(kept);
  order_.clear();
  // A named index takes precedence over a plain list of sort fields; when neither is set or
  // resolves, order_ stays empty.
  if (!indexName_.empty()) {
    auto it = std::find_if(indexes_.begin(), indexes_.end(),
                           [&](const IndexDef& d) { return text::equalsIgnoreCase(d.name, indexName_); });
    if (it == indexes_.end())
      indexName_.clear();
    else
      order_ = it->keys;
  } else if (!indexFieldNames_.empty()) {
    try {
      order_ = parseIndexFields(indexFieldNames_, {}, false);
    } catch (const MemTableError&) {
      indexFieldNames_.clear();
    }
  }
}

void MemTable::close() {
  // Read before the state changes, so closing a table that was not open sends no notification.
  bool wasActive = active();
  columns_.clear();
  pending_.clear();
  deleted_.clear();
  bulkRowOpen_ = false;
  rowCount_ = 0;
  rowCapacity_ = 0;
  expectedRows_ = 0;
  liveCount_ = 0;
  // Row ids start again at 0 after this, and the changed number sets the new rows apart from the
  // old.
  ++generation_;
  state_ = TableState::Inactive;
  view_.clear();
  sorted_.clear();
  sortedValid_ = false;
  viewDirty_ = false;
  // An empty view has one fixed form, repeated wherever the last row goes: position -1, no current
  // row, and both end flags set.
  position_ = -1;
  current_ = kNoRow;
  eof_ = bof_ = true;
  if (wasActive) notify(ChangeKind::Reset, -1);
}

void MemTable::emptyDataSet() {
  requireActive();
  // A pending edit is thrown away, not posted, since its row is about to vanish.
  if (isEditing()) cancel();
  for (auto& c : columns_) c->clear();
  deleted_.clear();
  bulkRowOpen_ = false;
  rowCount_ = 0;
  rowCapacity_ = 0;
  expectedRows_ = 0;
  liveCount_ = 0;
  ++generation_;
  view_.clear();
  sorted_.clear();
  sortedValid_ = false;
  viewDirty_ = false;
  position_ = -1;
  current_ = kNoRow;
  eof_ = bof_ = true;
  notify(ChangeKind::Reset, -1);
}

void MemTable::reserve(size_t rows) {
  requireActive();
  // Remembered for growRows, which uses it to size the text storage once real rows show how long
  // the texts are.
  expectedRows_ = rows;
  for (auto& c : columns_) {
    switch (c->type) {
      case FieldType::AutoInc:
      case FieldType::Integer: c->ints.reserve(rows); break;
      case FieldType::Float: c->floats.reserve(rows); break;
      // Bits needed are rounded up to whole words: 100 rows take (100 + 63) / 64 = 2.
      case FieldType::Boolean: c->bools.reserve((rows + 63) / 64); break;
      case FieldType::String:
      case FieldType::Memo: c->texts.reserve(rows); break;
    }
    c->nulls.reserve((rows + 63) / 64);
  }
  deleted_.reserve((rows + 63) / 64);
}

// ---- bulk loading ----

// Columns are given room in steps of many rows, so that adding one touches none of them.
void MemTable::growRows(RowId rows) {
  constexpr size_t kStep = 1024;
  // The largest multiple of 64 not above kNoRow. Row ids stay below it, so no real row can get the
  // id that means "none".
  constexpr size_t kMostRows = (size_t{kNoRow} / 64) * 64;
  // At least 1024 rows are added and the total is rounded up to full 64-bit words: an empty table
  // gets room for 1024 rows, and the next call raises that to 2048.
  size_t wanted = std::max<size_t>(rows, size_t{rowCapacity_} + kStep);
  wanted = std::min((wanted + 63) / 64 * 64, kMostRows);
  if (wanted < rows) throw MemTableError("Table " + name_ + " is full");
  for (auto& c : columns_) c->growTo(static_cast<RowId>(wanted));
  // The first step gives room for exactly 1024 rows, so this holds once, at the second growth.
  // With 20480 text bytes by then the mean is 20, and 100000 expected rows reserve 20 * 100000 * 9
  // / 8 = 2250000 bytes.
  if (rowCount_ == kStep && expectedRows_ > rowCount_) {
    // The first rows of a load of known size tell the mean text length: the arenas get room
    // for all rows at once instead of doubling, and copying, as they fill.
    for (auto& c : columns_)
      if (holdsText(c->type)) c->arena.reserve(c->arena.size() / kStep * expectedRows_ * 9 / 8);
  }
  // New bits are 0, which means not deleted.
  deleted_.resize(wanted / 64, 0);
  rowCapacity_ = static_cast<RowId>(wanted);
}

// A new live row at the end; its cells are default and null.
RowId MemTable::addRow() {
  if (rowCount_ == rowCapacity_) growRows(rowCount_ + 1);
  ++liveCount_;
  return rowCount_++;
}

void MemTable::beginRow() {
  requireActive();
  if (isEditing()) throw MemTableError("Table " + name_ + " is being edited");
  // Starting a row finishes the previous one, so a loader needs an explicit endRow only after its
  // last row.
  if (bulkRowOpen_) endRow();
  RowId row = addRow();
  bulkRowOpen_ = true;
  // The cursor sits on the new row although position_ is not set for it; marking the view dirty
  // makes it be rebuilt before positions count again.
  current_ = row;
  eof_ = bof_ = false;
  sortedValid_ = false;
  viewDirty_ = true;
}

MemTable::Column& MemTable::bulkColumn(int field, FieldType a, FieldType b) {
  // Called per cell: the checks look at the column alone.
  if (!bulkRowOpen_) throw MemTableError("Table " + name_ + " has no row begun");
  // The cast turns a negative index into a huge one, so a single comparison catches both ends;
  // defAt then supplies the message.
  if (static_cast<size_t>(field) >= columns_.size()) defAt(field);  // throws
  Column& c = *columns_[static_cast<size_t>(field)];
  if (c.type != a && c.type != b)
    throw MemTableError("Field '" + defAt(field).name + "' does not take a value of this kind");
  // Putting a value clears the null mark. Fields that get no put call keep their default value and
  // stay null.
  assignBit(c.nulls, rowCount_ - 1, false);
  return c;
}

void MemTable::putInteger(int field, std::int64_t v) {
  // The open bulk row is the last one, so its id is rowCount_ - 1 in all put calls.
  bulkColumn(field, FieldType::Integer, FieldType::AutoInc).ints[rowCount_ - 1] = v;
}

void MemTable::putFloat(int field, double v) {
  // Rounded just as in setAsFloat, so loaded and edited values are stored alike.
  bulkColumn(field, FieldType::Float, FieldType::Float).floats[rowCount_ - 1] = cell::roundTo2(v);
}

void MemTable::putBoolean(int field, bool v) {
  assignBit(bulkColumn(field, FieldType::Boolean, FieldType::Boolean).bools, rowCount_ - 1, v);
}

void MemTable::putText(int field, std::string_view v) {
  Column& c = bulkColumn(field, FieldType::String, FieldType::Memo);
  // The byte count is never below the character count, so short texts skip the slower counting.
  // With size 5, "Grüße" has 7 bytes but 5 characters and is stored whole.
  if (c.type == FieldType::String && v.size() > static_cast<size_t>(c.size) &&
      text::utf8Length(v) > static_cast<size_t>(c.size)) {
    c.setText(rowCount_ - 1, text::utf8Prefix(v, static_cast<size_t>(c.size)));
    return;
  }
  c.setText(rowCount_ - 1, v);
}

MemTable::Column& MemTable::textColumn(int field) {
  // Indexes without a range check; the caller has to validate the field first, as putTextAt does
  // with defAt.
  Column& c = *columns_[static_cast<size_t>(field)];
  if (!holdsText(c.type)) throw MemTableError("Field '" + defAt(field).name + "' is not a text field");
  return c;
}

void MemTable::putTextAt(RowId row, int field, std::string_view v) {
  requireActive();
  if (isEditing()) throw MemTableError("Table " + name_ + " is being edited");
  if (!rowExists(row)) throw MemTableError("Table " + name_ + " has no row " + std::to_string(row));
  defAt(field);
  Column& c = textColumn(field);
  if (c.type == FieldType::String && v.size() > static_cast<size_t>(c.size) &&
      text::utf8Length(v) > static_cast<size_t>(c.size))
    c.setText(row, text::utf8Prefix(v, static_cast<size_t>(c.size)));
  else
    c.setText(row, v);
  assignBit(c.nulls, row, false);
  // The new text may change both the row's sort place and whether it passes the filter, and the
  // row need not be the current one, so everything is rebuilt at the next read.
  sortedValid_ = false;
  viewDirty_ = true;
  notify(ChangeKind::Reset, -1);
}

void MemTable::endRow() {
  if (!bulkRowOpen_) return;
  bulkRowOpen_ = false;
  const RowId row = rowCount_ - 1;
  for (int field : autoIncFields_) {
    Column& c = *columns_[static_cast<size_t>(field)];
    // A null mark here means that no number was put, so the row takes the counter's value.
    if (testBit(c.nulls, row)) {
      c.ints[row] = c.nextAutoInc;
      assignBit(c.nulls, row, false);
    }
    // The counter stays above every number stored: at 5, a given 10 raises it to 11, while a given
    // 3 leaves it at 5.
    c.nextAutoInc = std::max(c.nextAutoInc, c.ints[row] + 1);
  }
  notify(ChangeKind::Reset, -1);
}

// ---- editing ----

void MemTable::autoPost() {
  if (bulkRowOpen_) endRow();
  if (isEditing()) post();
}

void MemTable::append() {
  requireActive();
  autoPost();
  for (size_t i = 0; i < pending_.size(); ++i) {
    PendingCell& p = pending_[i];
    p.i = 0;
    p.f = 0;
    p.s.clear();
    p.isNull = true;
    p.changed = false;
    // Shows the number the row would get now while the cell still counts as null and unchanged.
    // post() reads the counter again, so the final number can differ.
    if (defs_[i].type == FieldType::AutoInc) p.i = columns_[i]->nextAutoInc;
  }
  // current_ is left alone: the new record exists only in pending_ until post(), which is why
  // cancel() has nothing to undo in the columns.
  state_ = TableState::Insert;
}

void MemTable::edit() {
  requireActive();
  // A second edit() keeps the values already entered. Called during an insert, it posts the new
  // record first and then edits the row the cursor is on.
  if (state_ == TableState::Edit) return;
  autoPost();
  if (current_ == kNoRow) throw MemTableError("Table " + name_ + " has no current record to edit");
  for (size_t i = 0; i < pending_.size(); ++i) {
    PendingCell& p = pending_[i];
    const Column& c = *columns_[i];
    p.changed = false;
    p.isNull = testBit(c.nulls, current_);
    switch (c.type) {
      case FieldType::AutoInc:
      case FieldType::Integer: p.i = c.ints[current_]; break;
      case FieldType::Float: p.f = c.floats[current_]; break;
      // Booleans share the integer member of the pending cell, as 0 or 1.
      case FieldType::Boolean: p.i = testBit(c.bools, current_); break;
      case FieldType::String:
      case FieldType::Memo: p.s.assign(c.text(current_)); break;
    }
  }
  state_ = TableState::Edit;
}

void MemTable::storeValue(RowId row, int field) {
  Column& c = *columns_[static_cast<size_t>(field)];
  const PendingCell& p = pending_[static_cast<size_t>(field)];
  // The value is stored even for a null cell; setNull has zeroed it, so reads that ignore the null
  // mark get 0 or an empty text.
  assignBit(c.nulls, row, p.isNull);
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: c.ints[row] = p.i; break;
    case FieldType::Float: c.floats[row] = p.f; break;
    case FieldType::Boolean: assignBit(c.bools, row, p.i != 0); break;
    case FieldType::String:
    case FieldType::Memo: c.setText(row, p.s); break;
  }
}

void MemTable::post() {
  requireActive();
  if (state_ == TableState::Browse) return;
  if (state_ == TableState::Insert) {
    RowId row = addRow();
    for (size_t i = 0; i < columns_.size(); ++i) {
      Column& c = *columns_[i];
      PendingCell& p = pending_[i];
      if (c.type == FieldType::AutoInc) {
        // Numbers are handed out at posting time, unless the caller set one explicitly, in which
        // case the counter moves past it.
        if (!p.changed || p.isNull) {
          p.i = c.nextAutoInc;
          p.isNull = false;
        }
        c.nextAutoInc = std::max(c.nextAutoInc, p.i + 1);
      }
      // Null cells need no write because a fresh row starts out null.
      if (!p.isNull) storeValue(row, static_cast<int>(i));
    }
    state_ = TableState::Browse;
    current_ = row;
    eof_ = bof_ = false;
    // A run of inserts without reads in between is a bulk load: sort once when read.
    if (!viewDirty_ && ++insertsSinceRead_ <= kIncrementalInserts) {
      // sorted_ receives the row even when the filter hides it, whereas view_ below takes only
      // rows that pass.
      if (sortedValid_ && !order_.empty()) sorted_.insert(sortedPlace(row), row);
      if (rowPasses(row)) {
        int pos = viewPlace(row);
        view_.insert(view_.begin() + pos, row);
        position_ = pos;
        notify(ChangeKind::RowInserted, pos);
      } else {
        // The new row is hidden by the filter, so the cursor returns to the row at its former
        // position. The view did not change and no notification is sent.
        current_ = position_ < 0 ? kNoRow : view_[static_cast<size_t>(position_)];
      }
      return;
    }
    sortedValid_ = false;
    viewDirty_ = true;
    notify(ChangeKind::Reset, -1);
    return;
  }

  // Edit: store changed cells only, then keep the view in step.
  RowId row = current_;
  bool keyChanged = false;
  bool anyChanged = false;
  for (size_t i = 0; i < columns_.size(); ++i) {
    PendingCell& p = pending_[i];
    if (!p.changed) continue;
    anyChanged = true;
    if (columns_[i]->type == FieldType::AutoInc)
      columns_[i]->nextAutoInc = std::max(columns_[i]->nextAutoInc, p.i + 1);
    for (const SortKey& k : order_)
      if (k.field == static_cast<int>(i)) keyChanged = true;
    storeValue(row, static_cast<int>(i));
  }
  state_ = TableState::Browse;
  if (!anyChanged) return;
  // With a dirty view, position_ cannot be trusted to match current_, so view_ is not touched. The
  // sort order is given up only if a key field changed.
  if (viewDirty_) {
    if (keyChanged) sortedValid_ = false;
    notify(ChangeKind::Reset, -1);
    return;
  }
  bool passes = rowPasses(row);
  if (!keyChanged && passes) {
    notify(ChangeKind::RowChanged, position_);
    return;
  }
  int pos = position_;
  // The row has to leave the view before viewPlace searches it: with its new key in the old place
  // the list would be out of order, and a binary search needs it ordered.
  view_.erase(view_.begin() + pos);
  if (keyChanged && sortedValid_) {
    // Found by a linear search because the key has already changed and no longer leads to the old
    // place.
    sorted_.erase(std::find(sorted_.begin(), sorted_.end(), row));
    sorted_.insert(sortedPlace(row), row);
  }
  if (passes) {
    // Same row, new place in the order.
    position_ = viewPlace(row);
    view_.insert(view_.begin() + position_, row);
    if (position_ == pos)
      notify(ChangeKind::RowChanged, pos);
    else
      notify(ChangeKind::RowMoved, position_, pos);
    return;
  }
  // The row left the filtered view: the cursor moves to the row that took its place.
  if (view_.empty()) {
    position_ = -1;
    current_ = kNoRow;
    eof_ = bof_ = true;
  } else if (pos >= static_cast<int>(view_.size())) {
    // The removed row was the last one, so the cursor steps back to the new last row and reports
    // the end.
    position_ = static_cast<int>(view_.size()) - 1;
    current_ = view_[static_cast<size_t>(position_)];
    eof_ = true;
  } else {
    current_ = view_[static_cast<size_t>(pos)];
  }
  notify(ChangeKind::RowRemoved, pos);
}

std::vector<RowId>::iterator MemTable::sortedPlace(RowId row) {
  // The upper bound puts the row behind those that compare equal. The list must be sorted and must
  // not contain the row yet.
  return std::upper_bound(sorted_.begin(), sorted_.end(), row,
                          [this](RowId a, RowId b) { return compareRows(a, b) < 0; });
}

int MemTable::viewPlace(RowId row) const {
  auto it = std::upper_bound(view_.begin(), view_.end(), row,
                             [this](RowId a, RowId b) { return compareRows(a, b) < 0; });
  return static_cast<int>(it - view_.begin());
}

void MemTable::cancel() {
  if (isEditing()) state_ = TableState::Browse;
}

void MemTable::deleteRecord() {
  requireActive();
  // A record being inserted has no row yet, so deleting it just abandons the insert.
  if (state_ == TableState::Insert) {
    cancel();
    return;
  }
  cancel();
  // Brings view_ and position_ up to date first, since the erase below removes by position.
  ensureView();
  if (current_ == kNoRow) throw MemTableError("Table " + name_ + " has no current record to delete");
  RowId row = current_;
  // The row is only marked. Its cells stay in the columns, so the ids of the other rows do not
  // shift.
  assignBit(deleted_, row, true);
  --liveCount_;
  int pos = position_;
  view_.erase(view_.begin() + pos);
  if (sortedValid_) {
    auto it = std::find(sorted_.begin(), sorted_.end(), row);
    if (it != sorted_.end()) sorted_.erase(it);
  }
  // Listeners need the place the row left, while pos may be moved below. Deleting index 2 of 3
  // puts the cursor on 1 with eof_ set, but reports 2.
  int removedAt = pos;
  if (view_.empty()) {
    position_ = -1;
    current_ = kNoRow;
    eof_ = bof_ = true;
  } else {
    bof_ = false;
    eof_ = false;
    if (pos >= static_cast<int>(view_.size())) {
      pos = static_cast<int>(view_.size()) - 1;
      eof_ = true;
    }
    position_ = pos;
    current_ = view_[static_cast<size_t>(pos)];
  }
  notify(ChangeKind::RowRemoved, removedAt);
}

// ---- field access ----

Field MemTable::field(int index) {
  defAt(index);
  return Field(this, index);
}

Field MemTable::fieldByName(std::string_view name) { return Field(this, requireField(name)); }

// Gives an empty Field for an unknown name, where fieldByName throws.
Field MemTable::findField(std::string_view name) {
  int i = fieldIndex(name);
  return i < 0 ? Field() : Field(this, i);
}

std::string MemTable::asString(int field) const {
  const FieldDef& d = defAt(field);
  // While a record is edited or inserted the getters answer from pending_, so unposted values are
  // visible through this table.
  if (isEditing()) {
    const PendingCell& p = pending_[static_cast<size_t>(field)];
    switch (d.type) {
      case FieldType::AutoInc:
      case FieldType::Integer: return cell::formatInteger(p.i);
      case FieldType::Float: return cell::formatFloat(p.f);
      case FieldType::Boolean: return p.i ? "1" : "0";
      case FieldType::String:
      case FieldType::Memo: return p.s;
    }
  }
  // Without a current record, numbers and Booleans read as "0" and texts as empty, matching the
  // zero and false of the other getters.
  if (current_ == kNoRow) return holdsNumber(d.type) || d.type == FieldType::Boolean ? "0" : "";
  return stringAt(current_, field);
}

std::int64_t MemTable::asInteger(int field) const {
  const FieldDef& d = defAt(field);
  if (!isEditing() && current_ == kNoRow) return 0;
  if (isEditing()) {
    const PendingCell& p = pending_[static_cast<size_t>(field)];
    switch (d.type) {
      case FieldType::AutoInc:
      case FieldType::Integer:
      case FieldType::Boolean: return p.i;
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      case FieldType::Float: return std::llround(p.f);
      case FieldType::String:
      case FieldType::Memo: break;
    }
    std::int64_t v = 0;
    // Blank text counts as 0, but any other text that is not a number throws. asFloat follows the
    // same rule.
    if (text::isBlank(p.s)) return 0;
    if (!cell::parseInteger(p.s, v))
      throw MemTableError("'" + p.s + "' is not a valid integer value for field '" + d.name + "'");
    return v;
  }
  return integerAt(current_, field);
}

double MemTable::asFloat(int field) const {
  const FieldDef& d = defAt(field);
  if (!isEditing() && current_ == kNoRow) return 0;
  if (isEditing()) {
    const PendingCell& p = pending_[static_cast<size_t>(field)];
    switch (d.type) {
      case FieldType::AutoInc:
      case FieldType::Integer:
      case FieldType::Boolean: return static_cast<double>(p.i);
      case FieldType::Float: return p.f;
      case FieldType::String:
      case FieldType::Memo: break;
    }
    double v = 0;
    if (text::isBlank(p.s)) return 0;
    if (!cell::parseFloat(p.s, v))
      throw MemTableError("'" + p.s + "' is not a valid floating-point value for field '" + d.name + "'");
    return v;
  }
  return floatAt(current_, field);
}

bool MemTable::asBoolean(int field) const {
  const FieldDef& d = defAt(field);
  if (!isEditing() && current_ == kNoRow) return false;
  if (isEditing()) {
    const PendingCell& p = pending_[static_cast<size_t>(field)];
    switch (d.type) {
      case FieldType::AutoInc:
      case FieldType::Integer:
      case FieldType::Boolean: return p.i != 0;
      case FieldType::Float: return p.f != 0;
      case FieldType::String:
      case FieldType::Memo: break;
    }
    bool v = false;
    if (!cell::parseBoolean(p.s, v))
      throw MemTableError("'" + p.s + "' is not a valid Boolean value for field '" + d.name + "'");
    return v;
  }
  return booleanAt(current_, field);
}

bool MemTable::isNull(int field) const {
  defAt(field);
  if (isEditing()) return pending_[static_cast<size_t>(field)].isNull;
  if (current_ == kNoRow) return true;
  return isNullAt(current_, field);
}

void MemTable::setAsString(int field, std::string_view v) {
  const FieldDef& d = defAt(field);
  requireEditing();
  PendingCell& p = pending_[static_cast<size_t>(field)];
  switch (d.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
      std::int64_t n = 0;
      // Blank input makes a numeric field null instead of 0. For Booleans there is no such case:
      // what parseBoolean refuses throws.
      if (text::isBlank(v)) {
        setNull(field);
        return;
      }
      if (!cell::parseInteger(v, n))
        throw MemTableError("'" + std::string(v) + "' is not a valid integer value for field '" + d.name + "'");
      setAsInteger(field, n);
      return;
    }
    case FieldType::Float: {
      double n = 0;
      if (text::isBlank(v)) {
        setNull(field);
        return;
      }
      if (!cell::parseFloat(v, n))
        throw MemTableError("'" + std::string(v) + "' is not a valid floating-point value for field '" + d.name + "'");
      setAsFloat(field, n);
      return;
    }
    case FieldType::Boolean: {
      bool b = false;
      if (!cell::parseBoolean(v, b))
        throw MemTableError("'" + std::string(v) + "' is not a valid Boolean value for field '" + d.name + "'");
      setAsBoolean(field, b);
      return;
    }
    case FieldType::String:
      if (v.size() > static_cast<size_t>(d.size) && text::utf8Length(v) > static_cast<size_t>(d.size))
        p.s = text::utf8Prefix(v, static_cast<size_t>(d.size));
      else
        p.s.assign(v);
      break;
    case FieldType::Memo: p.s.assign(v); break;
  }
  // Reached by text fields only; the other types return above, after setNull or a typed setter has
  // set both flags.
  p.isNull = false;
  p.changed = true;
}

void MemTable::setAsInteger(int field, std::int64_t v) {
  const FieldDef& d = defAt(field);
  requireEditing();
  PendingCell& p = pending_[static_cast<size_t>(field)];
  switch (d.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: p.i = v; break;
    case FieldType::Boolean: p.i = v != 0; break;
    case FieldType::Float: p.f = static_cast<double>(v); break;
    case FieldType::String:
    // Text fields go through setAsString so that the length limit applies; it also sets the flags,
    // hence the return.
    case FieldType::Memo: setAsString(field, cell::formatInteger(v)); return;
  }
  p.isNull = false;
  p.changed = true;
}

void MemTable::setAsFloat(int field, double v) {
  const FieldDef& d = defAt(field);
  requireEditing();
  PendingCell& p = pending_[static_cast<size_t>(field)];
  switch (d.type) {
    case FieldType::AutoInc:
    // Rounds to the nearest integer instead of cutting off, so 1.7 stores 2.
    case FieldType::Integer: p.i = std::llround(v); break;
    case FieldType::Boolean: p.i = v != 0; break;
    case FieldType::Float: p.f = cell::roundTo2(v); break;
    case FieldType::String:
    case FieldType::Memo: setAsString(field, cell::formatFloat(v)); return;
  }
  p.isNull = false;
  p.changed = true;
}

void MemTable::setAsBoolean(int field, bool v) {
  const FieldDef& d = defAt(field);
  requireEditing();
  PendingCell& p = pending_[static_cast<size_t>(field)];
  switch (d.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Boolean: p.i = v ? 1 : 0; break;
    case FieldType::Float: p.f = v ? 1 : 0; break;
    case FieldType::String:
    case FieldType::Memo: setAsString(field, v ? "1" : "0"); return;
  }
  p.isNull = false;
  p.changed = true;
}

void MemTable::setNull(int field) {
  defAt(field);
  requireEditing();
  PendingCell& p = pending_[static_cast<size_t>(field)];
  // All three values are reset because reads and storeValue use them without looking at the null
  // mark. Setting changed makes post() write the null to an existing row.
  p.i = 0;
  p.f = 0;
  p.s.clear();
  p.isNull = true;
  p.changed = true;
}

std::string MemTable::stringAt(RowId row, int field) const {
  // This and the following row readers check neither row nor field; the caller must pass an
  // existing row and a valid index. They read stored cells and ignore pending edits.
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return cell::formatInteger(c.ints[row]);
    case FieldType::Float: return cell::formatFloat(c.floats[row]);
    case FieldType::Boolean: return testBit(c.bools, row) ? "1" : "0";
    case FieldType::String:
    case FieldType::Memo: return std::string(c.text(row));
  }
  return {};
}

std::string_view MemTable::textAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  if (!holdsText(c.type)) throw MemTableError("Field '" + defs_[static_cast<size_t>(field)].name + "' is not a text field");
  // The view points into the column's own storage, so copy the text before writing to the table
  // again.
  return c.text(row);
}

std::int64_t MemTable::integerAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return c.ints[row];
    case FieldType::Float: return std::llround(c.floats[row]);
    case FieldType::Boolean: return testBit(c.bools, row);
    case FieldType::String:
    case FieldType::Memo: break;
  }
  // Only text columns get here; their content is parsed on each call and can throw.
  std::string_view s = c.text(row);
  std::int64_t v = 0;
  if (text::isBlank(s)) return 0;
  if (!cell::parseInteger(s, v))
    throw MemTableError("'" + std::string(s) + "' is not a valid integer value for field '" +
                        defs_[static_cast<size_t>(field)].name + "'");
  return v;
}

double MemTable::floatAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return static_cast<double>(c.ints[row]);
    case FieldType::Float: return c.floats[row];
    case FieldType::Boolean: return testBit(c.bools, row) ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo: break;
  }
  std::string_view s = c.text(row);
  double v = 0;
  if (text::isBlank(s)) return 0;
  if (!cell::parseFloat(s, v))
    throw MemTableError("'" + std::string(s) + "' is not a valid floating-point value for field '" +
                        defs_[static_cast<size_t>(field)].name + "'");
  return v;
}

bool MemTable::booleanAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return c.ints[row] != 0;
    case FieldType::Float: return c.floats[row] != 0;
    case FieldType::Boolean: return testBit(c.bools, row);
    case FieldType::String:
    case FieldType::Memo: break;
  }
  std::string_view s = c.text(row);
  bool v = false;
  if (!cell::parseBoolean(s, v))
    throw MemTableError("'" + std::string(s) + "' is not a valid Boolean value for field '" +
                        defs_[static_cast<size_t>(field)].name + "'");
  return v;
}

// The count is checked first so that the deletion bits are not read beyond their end; it also
// rejects kNoRow.
bool MemTable::rowExists(RowId row) const { return row < rowCount_ && !testBit(deleted_, row); }

bool MemTable::isNullAt(RowId row, int field) const {
  return testBit(columns_[static_cast<size_t>(field)]->nulls, row);
}

// ---- copying ----

void MemTable::copyFieldsFrom(const MemTable& other, bool copyKeys) {
  requireEditing();
  for (int i = 0; i < other.fieldCount(); ++i) {
    const FieldDef& src = other.defs_[static_cast<size_t>(i)];
    // Fields are matched by name without regard to case, and those this table lacks are skipped.
    int dst = fieldIndex(src.name);
    if (dst < 0) continue;
    // Leaves the target's own number in place, so that an inserted copy gets a fresh one when
    // posted.
    if (!copyKeys && defs_[static_cast<size_t>(dst)].type == FieldType::AutoInc) continue;
    if (other.isNull(i)) {
      setNull(dst);
      continue;
    }
    // The source's type picks the getter, and the setter converts to the target's type: a Float
    // 2.5 copied into an Integer field arrives as 3.
    switch (src.type) {
      case FieldType::AutoInc:
      case FieldType::Integer: setAsInteger(dst, other.asInteger(i)); break;
      case FieldType::Float: setAsFloat(dst, other.asFloat(i)); break;
      case FieldType::Boolean: setAsBoolean(dst, other.asBoolean(i)); break;
      case FieldType::String:
      case FieldType::Memo: setAsString(dst, other.asString(i)); break;
    }
  }
}

size_t MemTable::memoryUsage() const {
  // Counts reserved capacity rather than used size, so memory held for growth is included.
  // Definitions and other small members are left out.
  size_t total = deleted_.capacity() * sizeof(std::uint64_t) + view_.capacity() * sizeof(RowId) +
                 sorted_.capacity() * sizeof(RowId);
  for (const auto& c : columns_) total += c->bytes();
  for (const PendingCell& p : pending_) total += sizeof(PendingCell) + p.s.capacity();
  return total;
}

}  // namespace qm
