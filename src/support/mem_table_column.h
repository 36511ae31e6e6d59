#pragma once

// The storage of an in-memory table's cells, for the table's own sources.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/filter_expression.h"
#include "support/mem_table.h"
#include "support/packed_bits.h"

namespace qm {

inline bool holdsNumber(FieldType t) {
  return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::Float;
}

inline bool holdsText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// One column. Cells that were never written hold the type's default, so readers and the
// filter need not look at the null bits. The vectors hold room for the table's row capacity;
// cells past the stored rows are default and null until a row takes them.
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

  // Room for `rows` rows (a multiple of 64); the new cells hold the default and are null.
  void growTo(RowId rows) {
    switch (type) {
      case FieldType::AutoInc:
      case FieldType::Integer: ints.resize(rows, 0); break;
      case FieldType::Float: floats.resize(rows, 0); break;
      case FieldType::Boolean: bools.resize(rows / 64, 0); break;
      case FieldType::String:
      case FieldType::Memo: texts.resize(rows); break;
    }
    nulls.resize(rows / 64, ~std::uint64_t{0});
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

  void compact();
  void clear();
  size_t bytes() const;
};

// The value of one field of the row being edited or inserted, already in the field's type.
struct MemTable::PendingCell {
  std::int64_t i = 0;
  double f = 0;
  std::string s;
  bool isNull = true;
  bool changed = false;
};

}  // namespace qm
