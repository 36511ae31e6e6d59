#include "support/mem_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "support/filter_expression.h"
#include "support/text.h"

namespace qm {

namespace {

bool testBit(const std::vector<std::uint64_t>& bits, RowId row) {
  return (bits[row >> 6] >> (row & 63)) & 1u;
}

void assignBit(std::vector<std::uint64_t>& bits, RowId row, bool on) {
  std::uint64_t mask = std::uint64_t{1} << (row & 63);
  if (on)
    bits[row >> 6] |= mask;
  else
    bits[row >> 6] &= ~mask;
}

void growBits(std::vector<std::uint64_t>& bits, RowId rows) {
  size_t words = (static_cast<size_t>(rows) + 63) / 64;
  if (bits.size() < words) bits.resize(words, 0);
}

double roundTo2(double v) { return std::round(v * 100.0) / 100.0; }

std::string formatInteger(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string formatFloat(double v) {
  if (v == 0) return "0";
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool parseInteger(std::string_view s, std::int64_t& out) {
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseFloat(std::string_view s, double& out) {
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "1"/"true" and "0"/"false" in any case; "" is false.
bool parseBoolean(std::string_view s, bool& out) {
  s = text::trim(s);
  if (s.empty() || s == "0" || text::equalsIgnoreCase(s, "false")) {
    out = false;
    return true;
  }
  if (s == "1" || text::equalsIgnoreCase(s, "true")) {
    out = true;
    return true;
  }
  return false;
}

bool isNumeric(FieldType t) {
  return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::Float;
}

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

int compareText(std::string_view a, std::string_view b, bool caseInsensitive) {
  if (!caseInsensitive) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(text::asciiLower(a[i]));
    auto cb = static_cast<unsigned char>(text::asciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int compareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

FilterError::FilterError(size_t position, const std::string& problem)
    : MemTableError("Filter error at position " + std::to_string(position) + ": " + problem),
      position_(position),
      problem_(problem) {}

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

// One column. Cells that were never written hold the type's default, so readers and the
// filter need not look at the null bits.
struct MemTable::Column {
  FieldType type;
  int size;
  std::vector<std::int64_t> ints;
  std::vector<double> floats;
  std::vector<std::uint64_t> bools;
  std::vector<TextRef> texts;
  std::vector<char> arena;
  size_t garbage = 0;  // arena bytes no cell refers to any more
  std::vector<std::uint64_t> nulls;
  std::int64_t nextAutoInc = 1;

  std::string_view text(RowId row) const {
    const TextRef& r = texts[row];
    return r.length == 0 ? std::string_view() : std::string_view(arena.data() + r.offset, r.length);
  }

  void appendDefault(RowId rows) {
    switch (type) {
      case FieldType::AutoInc:
      case FieldType::Integer: ints.push_back(0); break;
      case FieldType::Float: floats.push_back(0); break;
      case FieldType::Boolean: growBits(bools, rows); break;
      case FieldType::String:
      case FieldType::Memo: texts.push_back({}); break;
    }
    growBits(nulls, rows);
  }

  void setText(RowId row, std::string_view v) {
    TextRef& r = texts[row];
    if (v.size() <= r.length) {
      garbage += r.length - v.size();
      if (!v.empty()) std::memcpy(arena.data() + r.offset, v.data(), v.size());
      r.length = static_cast<std::uint32_t>(v.size());
      return;
    }
    if (arena.size() + v.size() > 0xFFFFFFFFu) compact();
    if (arena.size() + v.size() > 0xFFFFFFFFu)
      throw MemTableError("Text storage of a column exceeds 4 GB");
    garbage += r.length;
    r.offset = static_cast<std::uint32_t>(arena.size());
    r.length = static_cast<std::uint32_t>(v.size());
    arena.insert(arena.end(), v.begin(), v.end());
    if (garbage > (1u << 20) && garbage > arena.size() / 2) compact();
  }

  void compact() {
    std::vector<char> fresh;
    fresh.reserve(arena.size() - garbage);
    for (TextRef& r : texts) {
      std::uint32_t offset = static_cast<std::uint32_t>(fresh.size());
      fresh.insert(fresh.end(), arena.begin() + r.offset, arena.begin() + r.offset + r.length);
      r.offset = offset;
    }
    arena.swap(fresh);
    garbage = 0;
  }

  void clear() {
    ints.clear();
    floats.clear();
    bools.clear();
    texts.clear();
    arena.clear();
    nulls.clear();
    garbage = 0;
    nextAutoInc = 1;
  }

  size_t bytes() const {
    return ints.capacity() * sizeof(std::int64_t) + floats.capacity() * sizeof(double) +
           bools.capacity() * sizeof(std::uint64_t) + texts.capacity() * sizeof(TextRef) +
           arena.capacity() + nulls.capacity() * sizeof(std::uint64_t);
  }
};

// The value of one field of the row being edited or inserted, already in the field's type.
struct MemTable::PendingCell {
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  bool isNull = true;
  bool changed = false;
};

// ---- Field ----

const FieldDef& Field::def() const { return table_->defAt(index_); }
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
  if (fieldIndex(name) >= 0) throw MemTableError("Field '" + name + "' is defined twice");
  if (type == FieldType::String && size <= 0)
    throw MemTableError("String field '" + name + "' needs a size");
  defs_.push_back({std::move(name), type, type == FieldType::String ? size : 0});
}

void MemTable::setFieldDefs(const std::vector<FieldDef>& defs) {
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
  close();
  for (const FieldDef& d : defs_) {
    auto c = std::make_unique<Column>();
    c->type = d.type;
    c->size = d.size;
    columns_.push_back(std::move(c));
  }
  pending_.assign(defs_.size(), PendingCell{});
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
    filterText_.clear();
    filterProgram_.reset();
    filtered_ = false;
  }
  std::vector<IndexDef> kept;
  for (IndexDef& d : indexes_) {
    try {
      d.keys = parseIndexFields(d.fields, d.descFields, d.caseInsensitive);
      kept.push_back(std::move(d));
    } catch (const MemTableError&) {
    }
  }
  indexes_.swap(kept);
  order_.clear();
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
  bool wasActive = active();
  columns_.clear();
  pending_.clear();
  deleted_.clear();
  bulkRowOpen_ = false;
  rowCount_ = 0;
  liveCount_ = 0;
  ++generation_;
  state_ = TableState::Inactive;
  view_.clear();
  sorted_.clear();
  sortedValid_ = false;
  viewDirty_ = false;
  position_ = -1;
  current_ = kNoRow;
  eof_ = bof_ = true;
  if (wasActive) notify(ChangeKind::Reset, -1);
}

void MemTable::emptyDataSet() {
  requireActive();
  if (isEditing()) cancel();
  for (auto& c : columns_) c->clear();
  deleted_.clear();
  bulkRowOpen_ = false;
  rowCount_ = 0;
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
  for (auto& c : columns_) {
    switch (c->type) {
      case FieldType::AutoInc:
      case FieldType::Integer: c->ints.reserve(rows); break;
      case FieldType::Float: c->floats.reserve(rows); break;
      case FieldType::Boolean: c->bools.reserve((rows + 63) / 64); break;
      case FieldType::String:
      case FieldType::Memo: c->texts.reserve(rows); break;
    }
    c->nulls.reserve((rows + 63) / 64);
  }
  deleted_.reserve((rows + 63) / 64);
}

// ---- bulk loading ----

void MemTable::beginRow() {
  requireActive();
  if (isEditing()) throw MemTableError("Table " + name_ + " is being edited");
  if (bulkRowOpen_) endRow();
  if (rowCount_ == kNoRow - 1) throw MemTableError("Table " + name_ + " is full");
  RowId row = rowCount_++;
  growBits(deleted_, rowCount_);
  for (auto& c : columns_) {
    c->appendDefault(rowCount_);
    assignBit(c->nulls, row, true);
  }
  ++liveCount_;
  bulkRowOpen_ = true;
  current_ = row;
  eof_ = bof_ = false;
  sortedValid_ = false;
  viewDirty_ = true;
}

MemTable::Column& MemTable::bulkColumn(int field, FieldType a, FieldType b) {
  // Called per cell: the checks look at the column alone.
  if (!bulkRowOpen_) throw MemTableError("Table " + name_ + " has no row begun");
  if (static_cast<size_t>(field) >= columns_.size()) defAt(field);  // throws
  Column& c = *columns_[static_cast<size_t>(field)];
  if (c.type != a && c.type != b)
    throw MemTableError("Field '" + defAt(field).name + "' does not take a value of this kind");
  assignBit(c.nulls, rowCount_ - 1, false);
  return c;
}

void MemTable::putInteger(int field, std::int64_t v) {
  bulkColumn(field, FieldType::Integer, FieldType::AutoInc).ints.back() = v;
}

void MemTable::putFloat(int field, double v) {
  bulkColumn(field, FieldType::Float, FieldType::Float).floats.back() = roundTo2(v);
}

void MemTable::putBoolean(int field, bool v) {
  assignBit(bulkColumn(field, FieldType::Boolean, FieldType::Boolean).bools, rowCount_ - 1, v);
}

void MemTable::putText(int field, std::string_view v) {
  Column& c = bulkColumn(field, FieldType::String, FieldType::Memo);
  if (c.type == FieldType::String && v.size() > static_cast<size_t>(c.size) &&
      text::utf8Length(v) > static_cast<size_t>(c.size)) {
    c.setText(rowCount_ - 1, text::utf8Prefix(v, static_cast<size_t>(c.size)));
    return;
  }
  c.setText(rowCount_ - 1, v);
}

void MemTable::endRow() {
  if (!bulkRowOpen_) return;
  bulkRowOpen_ = false;
  const RowId row = rowCount_ - 1;
  for (auto& c : columns_) {
    if (c->type != FieldType::AutoInc) continue;
    if (testBit(c->nulls, row)) {
      c->ints[row] = c->nextAutoInc;
      assignBit(c->nulls, row, false);
    }
    c->nextAutoInc = std::max(c->nextAutoInc, c->ints[row] + 1);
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
    if (defs_[i].type == FieldType::AutoInc) p.i = columns_[i]->nextAutoInc;
  }
  state_ = TableState::Insert;
}

void MemTable::edit() {
  requireActive();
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
    if (rowCount_ == kNoRow - 1) throw MemTableError("Table " + name_ + " is full");
    RowId row = rowCount_++;
    growBits(deleted_, rowCount_);
    for (size_t i = 0; i < columns_.size(); ++i) {
      Column& c = *columns_[i];
      c.appendDefault(rowCount_);
      PendingCell& p = pending_[i];
      if (c.type == FieldType::AutoInc) {
        if (!p.changed || p.isNull) {
          p.i = c.nextAutoInc;
          p.isNull = false;
        }
        c.nextAutoInc = std::max(c.nextAutoInc, p.i + 1);
      }
      if (!p.isNull) storeValue(row, static_cast<int>(i));
      else assignBit(c.nulls, row, true);
    }
    ++liveCount_;
    state_ = TableState::Browse;
    current_ = row;
    eof_ = bof_ = false;
    // A run of inserts without reads in between is a bulk load: sort once when read.
    if (!viewDirty_ && ++insertsSinceRead_ <= kIncrementalInserts) {
      if (sortedValid_ && !order_.empty()) sorted_.insert(sortedPlace(row), row);
      if (rowPasses(row)) {
        int pos = viewPlace(row);
        view_.insert(view_.begin() + pos, row);
        position_ = pos;
        notify(ChangeKind::RowInserted, pos);
      } else {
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
  view_.erase(view_.begin() + pos);
  if (keyChanged && sortedValid_) {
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
    position_ = static_cast<int>(view_.size()) - 1;
    current_ = view_[static_cast<size_t>(position_)];
    eof_ = true;
  } else {
    current_ = view_[static_cast<size_t>(pos)];
  }
  notify(ChangeKind::RowRemoved, pos);
}

std::vector<RowId>::iterator MemTable::sortedPlace(RowId row) {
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
  if (state_ == TableState::Insert) {
    cancel();
    return;
  }
  cancel();
  ensureView();
  if (current_ == kNoRow) throw MemTableError("Table " + name_ + " has no current record to delete");
  RowId row = current_;
  assignBit(deleted_, row, true);
  --liveCount_;
  int pos = position_;
  view_.erase(view_.begin() + pos);
  if (sortedValid_) {
    auto it = std::find(sorted_.begin(), sorted_.end(), row);
    if (it != sorted_.end()) sorted_.erase(it);
  }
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

Field MemTable::findField(std::string_view name) {
  int i = fieldIndex(name);
  return i < 0 ? Field() : Field(this, i);
}

std::string MemTable::asString(int field) const {
  const FieldDef& d = defAt(field);
  if (isEditing()) {
    const PendingCell& p = pending_[static_cast<size_t>(field)];
    switch (d.type) {
      case FieldType::AutoInc:
      case FieldType::Integer: return formatInteger(p.i);
      case FieldType::Float: return formatFloat(p.f);
      case FieldType::Boolean: return p.i ? "1" : "0";
      case FieldType::String:
      case FieldType::Memo: return p.s;
    }
  }
  if (current_ == kNoRow) return isNumeric(d.type) || d.type == FieldType::Boolean ? "0" : "";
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
      case FieldType::Float: return std::llround(p.f);
      case FieldType::String:
      case FieldType::Memo: break;
    }
    std::int64_t v = 0;
    if (text::isBlank(p.s)) return 0;
    if (!parseInteger(p.s, v))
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
    if (!parseFloat(p.s, v))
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
    if (!parseBoolean(p.s, v))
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
      if (text::isBlank(v)) {
        setNull(field);
        return;
      }
      if (!parseInteger(v, n))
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
      if (!parseFloat(v, n))
        throw MemTableError("'" + std::string(v) + "' is not a valid floating-point value for field '" + d.name + "'");
      setAsFloat(field, n);
      return;
    }
    case FieldType::Boolean: {
      bool b = false;
      if (!parseBoolean(v, b))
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
    case FieldType::Memo: setAsString(field, formatInteger(v)); return;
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
    case FieldType::Integer: p.i = std::llround(v); break;
    case FieldType::Boolean: p.i = v != 0; break;
    case FieldType::Float: p.f = roundTo2(v); break;
    case FieldType::String:
    case FieldType::Memo: setAsString(field, formatFloat(v)); return;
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
  p.i = 0;
  p.f = 0;
  p.s.clear();
  p.isNull = true;
  p.changed = true;
}

std::string MemTable::stringAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer: return formatInteger(c.ints[row]);
    case FieldType::Float: return formatFloat(c.floats[row]);
    case FieldType::Boolean: return testBit(c.bools, row) ? "1" : "0";
    case FieldType::String:
    case FieldType::Memo: return std::string(c.text(row));
  }
  return {};
}

std::string_view MemTable::textAt(RowId row, int field) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  if (!isText(c.type)) throw MemTableError("Field '" + defs_[static_cast<size_t>(field)].name + "' is not a text field");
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
  std::string_view s = c.text(row);
  std::int64_t v = 0;
  if (text::isBlank(s)) return 0;
  if (!parseInteger(s, v))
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
  if (!parseFloat(s, v))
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
  if (!parseBoolean(s, v))
    throw MemTableError("'" + std::string(s) + "' is not a valid Boolean value for field '" +
                        defs_[static_cast<size_t>(field)].name + "'");
  return v;
}

bool MemTable::rowExists(RowId row) const { return row < rowCount_ && !testBit(deleted_, row); }

bool MemTable::isNullAt(RowId row, int field) const {
  return testBit(columns_[static_cast<size_t>(field)]->nulls, row);
}

// ---- view and cursor ----

std::vector<FilterColumn> MemTable::filterColumns() const {
  std::vector<FilterColumn> cols;
  cols.reserve(columns_.size());
  for (const auto& c : columns_) {
    FilterColumn f;
    f.type = c->type;
    f.ints = c->ints.data();
    f.floats = c->floats.data();
    f.bits = c->bools.data();
    f.texts = c->texts.data();
    f.arena = c->arena.data();
    cols.push_back(f);
  }
  return cols;
}

bool MemTable::filterActive() const { return filtered_ && filterProgram_ && !filterProgram_->matchesAll(); }

bool MemTable::rowPasses(RowId row) const {
  if (testBit(deleted_, row)) return false;
  if (!filterActive()) return true;
  return filterProgram_->matches(filterColumns(), row);
}

int MemTable::compareRows(RowId a, RowId b) const {
  for (const SortKey& k : order_) {
    const Column& c = *columns_[static_cast<size_t>(k.field)];
    int r = 0;
    switch (c.type) {
      case FieldType::AutoInc:
      case FieldType::Integer: r = compareValues(c.ints[a], c.ints[b]); break;
      case FieldType::Float: r = compareValues(c.floats[a], c.floats[b]); break;
      case FieldType::Boolean: r = compareValues(testBit(c.bools, a), testBit(c.bools, b)); break;
      case FieldType::String:
      case FieldType::Memo: r = compareText(c.text(a), c.text(b), k.caseInsensitive); break;
    }
    if (r != 0) return k.descending ? -r : r;
  }
  return compareValues(a, b);
}

namespace {

std::uint64_t hashText(std::string_view s, bool caseInsensitive) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(caseInsensitive ? text::asciiLower(c) : c);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// Dense ranks of the texts: equal texts (under the chosen case rule) share a rank and ranks
// follow the text order, so a sort compares integers instead of reaching into the arena.
std::vector<std::uint32_t> textRanks(const std::vector<std::string_view>& texts, bool caseInsensitive) {
  std::vector<std::string_view> uniques;
  std::vector<std::uint32_t> uniqueOf(texts.size());
  size_t slots = 16;
  while (slots < texts.size() * 2) slots <<= 1;
  std::vector<std::uint32_t> table(slots, 0);  // unique index + 1, 0 = empty
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string_view t = texts[i];
    size_t slot = hashText(t, caseInsensitive) & (slots - 1);
    for (;;) {
      std::uint32_t u = table[slot];
      if (u == 0) {
        uniques.push_back(t);
        table[slot] = static_cast<std::uint32_t>(uniques.size());
        uniqueOf[i] = static_cast<std::uint32_t>(uniques.size() - 1);
        break;
      }
      if (compareText(uniques[u - 1], t, caseInsensitive) == 0) {
        uniqueOf[i] = u - 1;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
  std::vector<std::uint32_t> order(uniques.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compareText(uniques[a], uniques[b], caseInsensitive) < 0;
  });
  std::vector<std::uint32_t> rankOfUnique(uniques.size());
  for (size_t i = 0; i < order.size(); ++i) rankOfUnique[order[i]] = static_cast<std::uint32_t>(i);
  for (std::uint32_t& u : uniqueOf) u = rankOfUnique[u];
  return uniqueOf;
}

std::uint64_t orderedBits(double v) {
  if (v == 0) v = 0;  // -0.0 sorts with 0.0
  auto bits = std::bit_cast<std::uint64_t>(v);
  return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

template <size_t K>
struct KeyedRow {
  std::array<std::uint64_t, K> keys;
  RowId row;
  bool operator<(const KeyedRow& o) const { return keys != o.keys ? keys < o.keys : row < o.row; }
};

template <size_t K>
void sortKeyed(std::vector<RowId>& rows, const std::vector<std::uint64_t>& keys) {
  std::vector<KeyedRow<K>> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < K; ++j) keyed[i].keys[j] = keys[i * K + j];
    keyed[i].row = rows[i];
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

}  // namespace

// Each sort key becomes one unsigned integer per row that orders like the key (texts by
// rank, descending keys inverted), then rows are sorted by those integers and the row id.
void MemTable::ensureSorted() const {
  if (sortedValid_) return;
  sorted_.clear();
  sorted_.reserve(liveCount_);
  for (RowId r = 0; r < rowCount_; ++r)
    if (!testBit(deleted_, r)) sorted_.push_back(r);
  const size_t k = order_.size();
  const size_t n = sorted_.size();
  std::vector<std::uint64_t> keys(n * k);
  for (size_t j = 0; j < k; ++j) {
    const SortKey& key = order_[j];
    const Column& c = *columns_[static_cast<size_t>(key.field)];
    std::vector<std::uint32_t> ranks;
    if (isText(c.type)) {
      std::vector<std::string_view> texts(n);
      for (size_t i = 0; i < n; ++i) texts[i] = c.text(sorted_[i]);
      ranks = textRanks(texts, key.caseInsensitive);
    }
    for (size_t i = 0; i < n; ++i) {
      RowId r = sorted_[i];
      std::uint64_t v = 0;
      switch (c.type) {
        case FieldType::AutoInc:
        case FieldType::Integer: v = static_cast<std::uint64_t>(c.ints[r]) ^ (std::uint64_t{1} << 63); break;
        case FieldType::Float: v = orderedBits(c.floats[r]); break;
        case FieldType::Boolean: v = testBit(c.bools, r); break;
        case FieldType::String:
        case FieldType::Memo: v = ranks[i]; break;
      }
      keys[i * k + j] = key.descending ? ~v : v;
    }
  }
  switch (k) {
    case 1: sortKeyed<1>(sorted_, keys); break;
    case 2: sortKeyed<2>(sorted_, keys); break;
    case 3: sortKeyed<3>(sorted_, keys); break;
    default: {
      std::vector<std::uint32_t> perm(n);
      for (size_t i = 0; i < n; ++i) perm[i] = static_cast<std::uint32_t>(i);
      std::sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (size_t j = 0; j < k; ++j)
          if (keys[a * k + j] != keys[b * k + j]) return keys[a * k + j] < keys[b * k + j];
        return a < b;
      });
      std::vector<RowId> rows(n);
      for (size_t i = 0; i < n; ++i) rows[i] = sorted_[perm[i]];
      sorted_.swap(rows);
    }
  }
  sortedValid_ = true;
}

void MemTable::rebuildView() const {
  viewDirty_ = false;
  int oldPosition = position_;
  view_.clear();
  std::vector<std::uint64_t> pass;
  size_t words = (static_cast<size_t>(rowCount_) + 63) / 64;
  if (filterActive()) {
    pass.assign(words, 0);
    auto cols = filterColumns();
    constexpr std::uint32_t kChunk = 4096;
    for (std::uint32_t first = 0; first < rowCount_; first += kChunk) {
      std::uint32_t count = std::min<std::uint32_t>(kChunk, rowCount_ - first);
      filterProgram_->evaluate(cols, first, count, pass.data() + first / 64);
    }
    for (size_t w = 0; w < words; ++w) pass[w] &= ~deleted_[w];
  } else {
    pass.assign(words, ~std::uint64_t{0});
    for (size_t w = 0; w < words; ++w) pass[w] &= ~deleted_[w];
    if (rowCount_ % 64) pass[words - 1] &= (std::uint64_t{1} << (rowCount_ % 64)) - 1;
  }
  if (order_.empty()) {
    view_.reserve(liveCount_);
    for (size_t w = 0; w < words; ++w) {
      std::uint64_t bits = pass[w];
      while (bits) {
        view_.push_back(static_cast<RowId>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        bits &= bits - 1;
      }
    }
  } else {
    ensureSorted();
    view_.reserve(filterActive() ? sorted_.size() / 4 : sorted_.size());
    for (RowId r : sorted_)
      if (testBit(pass, r)) view_.push_back(r);
  }
  if (view_.empty()) {
    position_ = -1;
    current_ = kNoRow;
    return;
  }
  if (current_ != kNoRow) {
    auto it = std::find(view_.begin(), view_.end(), current_);
    if (it != view_.end()) {
      position_ = static_cast<int>(it - view_.begin());
      return;
    }
  }
  position_ = std::clamp(oldPosition, 0, static_cast<int>(view_.size()) - 1);
  current_ = view_[static_cast<size_t>(position_)];
}

void MemTable::ensureView() const {
  insertsSinceRead_ = 0;
  if (viewDirty_) rebuildView();
}

void MemTable::setCursor(int position) {
  position_ = position;
  current_ = position < 0 ? kNoRow : view_[static_cast<size_t>(position)];
  notify(ChangeKind::Scrolled, position);
}

void MemTable::first() {
  requireActive();
  autoPost();
  ensureView();
  setCursor(view_.empty() ? -1 : 0);
  bof_ = true;
  eof_ = view_.empty();
}

void MemTable::last() {
  requireActive();
  autoPost();
  ensureView();
  setCursor(static_cast<int>(view_.size()) - 1);
  eof_ = true;
  bof_ = view_.empty();
}

void MemTable::next() {
  requireActive();
  autoPost();
  ensureView();
  if (position_ + 1 < static_cast<int>(view_.size())) {
    setCursor(position_ + 1);
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
}

void MemTable::prior() {
  requireActive();
  autoPost();
  ensureView();
  if (position_ > 0) {
    setCursor(position_ - 1);
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
}

int MemTable::recordCount() const {
  if (!active()) return 0;
  ensureView();
  return static_cast<int>(view_.size());
}

int MemTable::totalRowCount() const { return static_cast<int>(liveCount_); }

int MemTable::recNo() const {
  if (!active()) return 0;
  ensureView();
  return position_ + 1;
}

void MemTable::setRecNo(int recNo) {
  requireActive();
  autoPost();
  ensureView();
  if (view_.empty()) return;
  setCursor(std::clamp(recNo, 1, static_cast<int>(view_.size())) - 1);
  bof_ = eof_ = false;
}

RowId MemTable::currentRow() const {
  ensureView();
  return current_;
}

RowId MemTable::rowAt(int position) const {
  ensureView();
  if (position < 0 || position >= static_cast<int>(view_.size())) return kNoRow;
  return view_[static_cast<size_t>(position)];
}

// ---- bookmarks ----

Bookmark MemTable::getBookmark() const {
  ensureView();
  if (current_ == kNoRow) return {};
  return {current_, generation_};
}

bool MemTable::bookmarkValid(const Bookmark& b) const {
  return b.isValid() && b.generation == generation_ && b.row < rowCount_ && !testBit(deleted_, b.row);
}

bool MemTable::gotoBookmark(const Bookmark& b) {
  if (!active() || !bookmarkValid(b)) return false;
  autoPost();
  ensureView();
  auto it = std::find(view_.begin(), view_.end(), b.row);
  if (it == view_.end()) return false;
  setCursor(static_cast<int>(it - view_.begin()));
  bof_ = eof_ = false;
  return true;
}

// ---- filter ----

void MemTable::setFilter(std::string_view text) {
  auto program = FilterExpression::compile(text, defs_, filterCaseInsensitive_);
  filterText_.assign(text);
  filterProgram_ = std::move(program);
  if (filtered_) refilter();
}

void MemTable::setFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  refilter();
}

void MemTable::setFilterCaseInsensitive(bool on) {
  if (on == filterCaseInsensitive_) return;
  if (filterProgram_) filterProgram_ = FilterExpression::compile(filterText_, defs_, on);
  filterCaseInsensitive_ = on;
  if (filtered_) refilter();
}

std::string MemTable::checkFilter(std::string_view text) const {
  try {
    FilterExpression::compile(text, defs_, filterCaseInsensitive_);
    return {};
  } catch (const FilterError& e) {
    return e.what();
  }
}

void MemTable::refilter() {
  if (!active()) return;
  autoPost();
  viewDirty_ = true;
  ensureView();
  position_ = view_.empty() ? -1 : 0;
  current_ = view_.empty() ? kNoRow : view_.front();
  bof_ = true;
  eof_ = view_.empty();
  notify(ChangeKind::Reset, -1);
}

// ---- sorting ----

std::vector<MemTable::SortKey> MemTable::parseIndexFields(std::string_view fields, std::string_view descFields,
                                                          bool caseInsensitive) const {
  std::vector<SortKey> keys;
  std::vector<std::string> descNames;
  for (const std::string& d : text::split(descFields, ';'))
    if (!text::isBlank(d)) descNames.emplace_back(text::trim(d));
  for (const std::string& part : text::split(fields, ';')) {
    std::string_view item = text::trim(part);
    if (item.empty()) continue;
    SortKey k;
    k.caseInsensitive = caseInsensitive;
    size_t colon = item.find(':');
    std::string_view name = text::trim(item.substr(0, colon));
    if (colon != std::string_view::npos) {
      for (char o : item.substr(colon + 1)) {
        switch (text::asciiUpper(o)) {
          case 'D': k.descending = true; break;
          case 'A': k.descending = false; break;
          case 'N': k.caseInsensitive = true; break;
          case ' ': break;
          default:
            throw MemTableError("Unknown index option '" + std::string(1, o) + "' in '" + std::string(fields) + "'");
        }
      }
    }
    k.field = requireField(name);
    for (const std::string& d : descNames)
      if (text::equalsIgnoreCase(d, name)) k.descending = true;
    keys.push_back(k);
  }
  return keys;
}

void MemTable::applyOrder(std::vector<SortKey> keys) {
  autoPost();
  bool same = keys.size() == order_.size() &&
              std::equal(keys.begin(), keys.end(), order_.begin(), [](const SortKey& a, const SortKey& b) {
                return a.field == b.field && a.descending == b.descending && a.caseInsensitive == b.caseInsensitive;
              });
  if (same) return;
  order_ = std::move(keys);
  sortedValid_ = false;
  if (!active()) return;
  viewDirty_ = true;
  ensureView();
  eof_ = bof_ = view_.empty();
  notify(ChangeKind::Reset, -1);
}

void MemTable::setIndexFieldNames(std::string_view fields) {
  auto keys = parseIndexFields(fields, {}, false);
  indexFieldNames_.assign(text::trim(fields));
  indexName_.clear();
  applyOrder(std::move(keys));
}

void MemTable::addIndex(std::string name, std::string_view fields, std::string_view descFields,
                        bool caseInsensitive) {
  if (name.empty()) throw MemTableError("An index needs a name");
  auto keys = parseIndexFields(fields, descFields, caseInsensitive);
  for (IndexDef& d : indexes_) {
    if (text::equalsIgnoreCase(d.name, name)) {
      d.fields.assign(fields);
      d.descFields.assign(descFields);
      d.caseInsensitive = caseInsensitive;
      d.keys = keys;
      if (text::equalsIgnoreCase(indexName_, name)) applyOrder(std::move(keys));
      return;
    }
  }
  indexes_.push_back({std::move(name), std::string(fields), std::string(descFields), caseInsensitive, std::move(keys)});
}

bool MemTable::hasIndex(std::string_view name) const {
  return std::any_of(indexes_.begin(), indexes_.end(),
                     [&](const IndexDef& d) { return text::equalsIgnoreCase(d.name, name); });
}

void MemTable::deleteIndex(std::string_view name) {
  auto it = std::find_if(indexes_.begin(), indexes_.end(),
                         [&](const IndexDef& d) { return text::equalsIgnoreCase(d.name, name); });
  if (it == indexes_.end()) return;
  if (text::equalsIgnoreCase(indexName_, name)) {
    indexName_.clear();
    applyOrder({});
  }
  indexes_.erase(it);
}

std::vector<std::string> MemTable::indexNames() const {
  std::vector<std::string> names;
  for (const IndexDef& d : indexes_) names.push_back(d.name);
  return names;
}

void MemTable::setIndexName(std::string_view name) {
  if (text::isBlank(name)) {
    indexName_.clear();
    if (indexFieldNames_.empty()) applyOrder({});
    return;
  }
  auto it = std::find_if(indexes_.begin(), indexes_.end(),
                         [&](const IndexDef& d) { return text::equalsIgnoreCase(d.name, name); });
  if (it == indexes_.end()) throw MemTableError("Index '" + std::string(name) + "' not found");
  indexName_ = it->name;
  indexFieldNames_.clear();
  applyOrder(it->keys);
}

std::string MemTable::currentIndexFields() const {
  std::string out;
  for (const SortKey& k : order_) {
    if (!out.empty()) out += ';';
    out += defs_[static_cast<size_t>(k.field)].name;
    if (k.descending || k.caseInsensitive) {
      out += ':';
      if (k.descending) out += 'D';
      if (k.caseInsensitive) out += 'N';
    }
  }
  return out;
}

// ---- key lookup ----

// Compares a stored cell with a lookup value in the field's type. A value that cannot be
// converted to the field's type sorts below every cell and never equals one.
int MemTable::compareCell(RowId row, int field, const Value& v, bool caseInsensitive, bool partial) const {
  const Column& c = *columns_[static_cast<size_t>(field)];
  switch (c.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Boolean: {
      std::int64_t cell = c.type == FieldType::Boolean ? testBit(c.bools, row) : c.ints[row];
      switch (v.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Boolean: return compareValues(cell, v.asInteger());
        case Value::Kind::Float: return compareValues(static_cast<double>(cell), v.asFloat());
        case Value::Kind::Text: {
          std::int64_t n = 0;
          bool b = false;
          if (parseInteger(v.asText(), n)) return compareValues(cell, n);
          if (c.type == FieldType::Boolean && parseBoolean(v.asText(), b)) return compareValues<std::int64_t>(cell, b);
          return 2;
        }
      }
      return 2;
    }
    case FieldType::Float: {
      double cell = c.floats[row];
      switch (v.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Boolean:
        case Value::Kind::Float: return compareValues(cell, v.asFloat());
        case Value::Kind::Text: {
          double n = 0;
          if (parseFloat(v.asText(), n)) return compareValues(cell, n);
          return 2;
        }
      }
      return 2;
    }
    case FieldType::String:
    case FieldType::Memo: {
      std::string_view cell = c.text(row);
      std::string num;
      std::string_view key;
      switch (v.kind()) {
        case Value::Kind::Text: key = v.asText(); break;
        case Value::Kind::Integer: num = formatInteger(v.asInteger()); key = num; break;
        case Value::Kind::Boolean: key = v.asInteger() ? "1" : "0"; break;
        case Value::Kind::Float: num = formatFloat(v.asFloat()); key = num; break;
      }
      if (partial && cell.size() > key.size()) cell = cell.substr(0, key.size());
      return compareText(cell, key, caseInsensitive);
    }
  }
  return 2;
}

bool MemTable::locate(std::string_view fields, const std::vector<Value>& values, const LocateOptions& options) {
  requireActive();
  autoPost();
  std::vector<int> idx;
  for (const std::string& part : text::split(fields, ';'))
    if (!text::isBlank(part)) idx.push_back(requireField(text::trim(part)));
  if (idx.size() != values.size())
    throw MemTableError("locate needs one value per field (" + std::string(fields) + ")");
  // Numbers looked up in text fields are turned into text once, not per row.
  std::vector<Value> keys;
  keys.reserve(values.size());
  for (size_t i = 0; i < idx.size(); ++i) {
    const Value& v = values[i];
    bool textField = isText(defs_[static_cast<size_t>(idx[i])].type);
    switch (textField ? v.kind() : Value::Kind::Text) {
      case Value::Kind::Integer: keys.emplace_back(formatInteger(v.asInteger())); break;
      case Value::Kind::Boolean: keys.emplace_back(v.asInteger() ? "1" : "0"); break;
      case Value::Kind::Float: keys.emplace_back(formatFloat(v.asFloat())); break;
      case Value::Kind::Text: keys.push_back(v); break;
    }
  }
  ensureView();
  for (size_t pos = 0; pos < view_.size(); ++pos) {
    RowId row = view_[pos];
    bool match = true;
    for (size_t i = 0; i < idx.size() && match; ++i)
      match = compareCell(row, idx[i], keys[i], options.caseInsensitive, options.partialKey) == 0;
    if (match) {
      setCursor(static_cast<int>(pos));
      bof_ = eof_ = false;
      return true;
    }
  }
  return false;
}

bool MemTable::findKey(const std::vector<Value>& values) {
  requireActive();
  autoPost();
  if (order_.empty()) throw MemTableError("Table " + name_ + " has no current index for findKey");
  if (values.empty() || values.size() > order_.size())
    throw MemTableError("findKey needs between 1 and " + std::to_string(order_.size()) + " values");
  ensureView();
  // Compares the row's key with the values: <0 when the row sorts before them.
  auto compareKey = [&](RowId row) {
    for (size_t i = 0; i < values.size(); ++i) {
      const SortKey& k = order_[i];
      int r = compareCell(row, k.field, values[i], k.caseInsensitive, false);
      if (r == 2) return 2;
      if (r != 0) return k.descending ? -r : r;
    }
    return 0;
  };
  size_t lo = 0;
  size_t hi = view_.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int r = compareKey(view_[mid]);
    if (r == 2) return false;
    if (r < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == view_.size() || compareKey(view_[lo]) != 0) return false;
  setCursor(static_cast<int>(lo));
  bof_ = eof_ = false;
  return true;
}

// ---- notification ----

int MemTable::addListener(Listener listener) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void MemTable::removeListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

void MemTable::disableControls() { ++disableCount_; }

void MemTable::enableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0 || !pendingNotify_) return;
  pendingNotify_ = false;
  bool onlyMoved = pendingOnlyScrolled_;
  pendingOnlyScrolled_ = false;
  if (onlyMoved)
    notify(ChangeKind::Scrolled, recNo() - 1);
  else
    notify(ChangeKind::Reset, -1);
}

void MemTable::notify(ChangeKind kind, int position, int from) {
  if (disableCount_ > 0) {
    // Held back: a cursor move alone is told as one move, anything else as a reset.
    pendingOnlyScrolled_ = (pendingNotify_ ? pendingOnlyScrolled_ : true) && kind == ChangeKind::Scrolled;
    pendingNotify_ = true;
    return;
  }
  TableChange change{kind, position, from};
  // By index: a listener may add another while it is told.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    Listener listener = listeners_[i].second;
    listener(change);
  }
}

// ---- copying ----

void MemTable::copyFieldsFrom(const MemTable& other, bool copyKeys) {
  requireEditing();
  for (int i = 0; i < other.fieldCount(); ++i) {
    const FieldDef& src = other.defs_[static_cast<size_t>(i)];
    int dst = fieldIndex(src.name);
    if (dst < 0) continue;
    if (!copyKeys && defs_[static_cast<size_t>(dst)].type == FieldType::AutoInc) continue;
    if (other.isNull(i)) {
      setNull(dst);
      continue;
    }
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
  size_t total = deleted_.capacity() * sizeof(std::uint64_t) + view_.capacity() * sizeof(RowId) +
                 sorted_.capacity() * sizeof(RowId);
  for (const auto& c : columns_) total += c->bytes();
  for (const PendingCell& p : pending_) total += sizeof(PendingCell) + p.s.capacity();
  return total;
}

}  // namespace qm
