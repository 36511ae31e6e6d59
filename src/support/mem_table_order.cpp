// The table's order: sort keys, named indexes, and the key lookups that rely on them.

#include "support/mem_table.h"

#include <algorithm>

#include "support/cell_text.h"
#include "support/mem_table_column.h"
#include "support/row_order.h"
#include "support/text.h"

namespace qm {

namespace {

// For numbers this gives exactly -1, 0 or 1, which leaves 2 free for compareCell to report a value
// it cannot convert.
template <typename T>
int compareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Walks the sort keys from most to least significant and stops at the first difference. The row id
// settles ties, so two distinct rows never compare equal, and it stays ascending under descending
// keys, just as in ensureSorted.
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
      case FieldType::Memo: r = text::compareText(c.text(a), c.text(b), k.caseInsensitive); break;
    }
    if (r != 0) return k.descending ? -r : r;
  }
  return compareValues(a, b);
}

// Each sort key becomes one unsigned integer per row that orders like the key (texts by
// rank, descending keys inverted), then rows are sorted by those integers and the row id.
void MemTable::ensureSorted() const {
  // sorted_ holds the live rows without regard to the filter, so rebuildView can reuse it when
  // only the filter has changed.
  if (sortedValid_) return;
  sorted_.clear();
  sorted_.reserve(liveCount_);
  for (RowId r = 0; r < rowCount_; ++r)
    if (!testBit(deleted_, r)) sorted_.push_back(r);
  const size_t k = order_.size();
  const size_t n = sorted_.size();
  // One flat array, row after row: key j of the i-th live row is at i * k + j. With two keys, the
  // third row uses slots 4 and 5.
  std::vector<std::uint64_t> keys(n * k);
  for (size_t j = 0; j < k; ++j) {
    const SortKey& key = order_[j];
    const Column& c = *columns_[static_cast<size_t>(key.field)];
    std::vector<std::uint32_t> ranks;
    // Ranks are worked out once per text key over the live rows, and are indexed by position in
    // sorted_, not by row id.
    if (holdsText(c.type)) {
      std::vector<std::string_view> texts(n);
      for (size_t i = 0; i < n; ++i) texts[i] = c.text(sorted_[i]);
      ranks = textRanks(texts, key.caseInsensitive);
    }
    for (size_t i = 0; i < n; ++i) {
      RowId r = sorted_[i];
      std::uint64_t v = 0;
      switch (c.type) {
        case FieldType::AutoInc:
        // Flipping the sign bit makes signed order match unsigned order: -1 becomes
        // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, which is one greater.
        case FieldType::Integer: v = static_cast<std::uint64_t>(c.ints[r]) ^ (std::uint64_t{1} << 63); break;
        case FieldType::Float: v = orderedBits(c.floats[r]); break;
        case FieldType::Boolean: v = testBit(c.bools, r); break;
        case FieldType::String:
        case FieldType::Memo: v = ranks[i]; break;
      }
      // Inverting all bits reverses unsigned order, since ~1 is greater than ~2. The row id is not
      // inverted, so rows with equal keys stay in ascending id order.
      keys[i * k + j] = key.descending ? ~v : v;
    }
  }
  sortRowsByKeys(sorted_, keys, k);
  sortedValid_ = true;
}

// ---- sorting ----

std::vector<MemTable::SortKey> MemTable::parseIndexFields(std::string_view fields, std::string_view descFields,
                                                          bool caseInsensitive) const {
  // Reads a list such as "Name:DN;Id" into one key per field, the first being the most
  // significant. D means descending, A ascending and N ignoring case; the letters may be in either
  // case, and empty items are skipped.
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
    // Without a colon find returns npos, and substr then yields the whole item as the name.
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
    // Runs after the options were read, so a name in descFields makes the key descending even if
    // its option was A. Names there that match no listed field are ignored.
    for (const std::string& d : descNames)
      if (text::equalsIgnoreCase(d, name)) k.descending = true;
    keys.push_back(k);
  }
  return keys;
}

void MemTable::applyOrder(std::vector<SortKey> keys) {
  autoPost();
  // An unchanged order keeps the existing sort and view, and listeners are not told.
  bool same = keys.size() == order_.size() &&
              std::equal(keys.begin(), keys.end(), order_.begin(), [](const SortKey& a, const SortKey& b) {
                return a.field == b.field && a.descending == b.descending && a.caseInsensitive == b.caseInsensitive;
              });
  if (same) return;
  order_ = std::move(keys);
  sortedValid_ = false;
  // For an inactive table the keys are only stored; with sortedValid_ cleared, the rows get sorted
  // when a view first needs them.
  if (!active()) return;
  viewDirty_ = true;
  // The rebuild looks up the current row in the new order, so the cursor follows its row even
  // though its position may change.
  ensureView();
  eof_ = bof_ = view_.empty();
  notify(ChangeKind::Reset, -1);
}

void MemTable::setIndexFieldNames(std::string_view fields) {
  // Parsed before any member is touched, so an unknown option throws while the old order and names
  // are still in place.
  auto keys = parseIndexFields(fields, {}, false);
  indexFieldNames_.assign(text::trim(fields));
  // A field list and a named index exclude each other: this setter clears the index name, and
  // setIndexName clears the field list.
  indexName_.clear();
  applyOrder(std::move(keys));
}

void MemTable::addIndex(std::string name, std::string_view fields, std::string_view descFields,
                        bool caseInsensitive) {
  if (name.empty()) throw MemTableError("An index needs a name");
  auto keys = parseIndexFields(fields, descFields, caseInsensitive);
  // A name that already exists, compared without case, has its definition replaced in place and
  // keeps its first spelling. If it is the current index, the table is reordered at once.
  for (IndexDef& d : indexes_) {
    if (text::equalsIgnoreCase(d.name, name)) {
      d.fields.assign(fields);
      d.descFields.assign(descFields);
      d.caseInsensitive = caseInsensitive;
      // Copied rather than moved, because the same keys may still go to applyOrder below.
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
  // Deleting the current index first returns the table to row id order; deleting another one
  // leaves the order alone.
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
    // An order that was set through field names survives a blank index name; only one that came
    // from a named index is dropped.
    if (indexFieldNames_.empty()) applyOrder({});
    return;
  }
  auto it = std::find_if(indexes_.begin(), indexes_.end(),
                         [&](const IndexDef& d) { return text::equalsIgnoreCase(d.name, name); });
  if (it == indexes_.end()) throw MemTableError("Index '" + std::string(name) + "' not found");
  indexName_ = it->name;
  indexFieldNames_.clear();
  // applyOrder takes its keys by value, so the index definition keeps its own.
  applyOrder(it->keys);
}

// Writes the keys in the syntax parseIndexFields reads: a descending key on Name that ignores case
// gives "Name:DN". Directions that came from descFields are written as options too.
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
      // Boolean cells become 0 or 1 here and share the integer comparisons.
      std::int64_t cell = c.type == FieldType::Boolean ? testBit(c.bools, row) : c.ints[row];
      switch (v.kind()) {
        case Value::Kind::Integer:
        case Value::Kind::Boolean: return compareValues(cell, v.asInteger());
        // Compared as doubles, so a cell of 2 does not match 2.5, as it would if the value were
        // truncated.
        case Value::Kind::Float: return compareValues(static_cast<double>(cell), v.asFloat());
        case Value::Kind::Text: {
          std::int64_t n = 0;
          bool b = false;
          if (cell::parseInteger(v.asText(), n)) return compareValues(cell, n);
          if (c.type == FieldType::Boolean && cell::parseBoolean(v.asText(), b)) return compareValues<std::int64_t>(cell, b);
          // Not being 0, this is no match for locate; findKey checks for it explicitly and gives
          // up.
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
          if (cell::parseFloat(v.asText(), n)) return compareValues(cell, n);
          return 2;
        }
      }
      return 2;
    }
    case FieldType::String:
    case FieldType::Memo: {
      std::string_view cell = c.text(row);
      // Declared outside the switch because key is only a view and needs the formatted number to
      // outlive its case.
      std::string num;
      std::string_view key;
      switch (v.kind()) {
        case Value::Kind::Text: key = v.asText(); break;
        case Value::Kind::Integer: num = cell::formatInteger(v.asInteger()); key = num; break;
        case Value::Kind::Boolean: key = v.asInteger() ? "1" : "0"; break;
        case Value::Kind::Float: num = cell::formatFloat(v.asFloat()); key = num; break;
      }
      // A partial match cuts the cell to the key's length: the cell "Berlin" with the key "Ber" is
      // compared as "Ber". An empty key therefore matches every cell.
      if (partial && cell.size() > key.size()) cell = cell.substr(0, key.size());
      return text::compareText(cell, key, caseInsensitive);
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
    bool textField = holdsText(defs_[static_cast<size_t>(idx[i])].type);
    // For fields that do not hold text the kind is forced to Text, which simply copies the value
    // unchanged.
    switch (textField ? v.kind() : Value::Kind::Text) {
      case Value::Kind::Integer: keys.emplace_back(cell::formatInteger(v.asInteger())); break;
      case Value::Kind::Boolean: keys.emplace_back(v.asInteger() ? "1" : "0"); break;
      case Value::Kind::Float: keys.emplace_back(cell::formatFloat(v.asFloat())); break;
      case Value::Kind::Text: keys.push_back(v); break;
    }
  }
  ensureView();
  // A linear scan in view order, so rows hidden by the filter are not found and the earliest match
  // wins. A miss leaves the cursor, bof_ and eof_ alone.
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
  // Fewer values than sort keys search by the leading keys alone; more would have no sort key to
  // be compared with.
  if (values.empty() || values.size() > order_.size())
    throw MemTableError("findKey needs between 1 and " + std::to_string(order_.size()) + " values");
  ensureView();
  // Compares the row's key with the values: <0 when the row sorts before them.
  auto compareKey = [&](RowId row) {
    for (size_t i = 0; i < values.size(); ++i) {
      const SortKey& k = order_[i];
      int r = compareCell(row, k.field, values[i], k.caseInsensitive, false);
      // Tested before the flip for descending keys, which would turn 2 into -2 and make it look
      // like an ordinary result.
      if (r == 2) return 2;
      if (r != 0) return k.descending ? -r : r;
    }
    return 0;
  };
  // Finds the first row that does not sort before the values, so duplicates yield the earliest
  // one. For cells 10, 20, 20, 30 and the value 20, mid is 2, then 1, then 0, and lo ends at 1.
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
  // The search only gives the place where the key would belong: 25 in the same cells ends at
  // position 3, which holds 30. An empty view is caught by the first test.
  if (lo == view_.size() || compareKey(view_[lo]) != 0) return false;
  setCursor(static_cast<int>(lo));
  bof_ = eof_ = false;
  return true;
}

}  // namespace qm
