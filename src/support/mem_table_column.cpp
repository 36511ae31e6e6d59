/*
 * Reclaims, empties and measures a column's storage; compaction rewrites the offsets of the text
 * cells, which all share one byte buffer, while dropping text that was overwritten.
 */
#include "support/mem_table_column.h"

namespace qm {

void MemTable::Column::compact() {
  std::vector<char> fresh;
  fresh.reserve(arena.size() - garbage);
  // Cells are copied in row order: lengths 3, 0 and 2 end up at offsets 0, 3 and 3.
  for (TextRef& r : texts) {
    std::uint32_t offset = static_cast<std::uint32_t>(fresh.size());
    fresh.insert(fresh.end(), arena.begin() + r.offset, arena.begin() + r.offset + r.length);
    r.offset = offset;
  }
  arena.swap(fresh);
  garbage = 0;
}

void MemTable::Column::clear() {
  ints.clear();
  floats.clear();
  bools.clear();
  texts.clear();
  arena.clear();
  nulls.clear();
  garbage = 0;
  nextAutoInc = 1;
}

size_t MemTable::Column::bytes() const {
  return ints.capacity() * sizeof(std::int64_t) + floats.capacity() * sizeof(double) +
         bools.capacity() * sizeof(std::uint64_t) + texts.capacity() * sizeof(TextRef) +
         arena.capacity() + nulls.capacity() * sizeof(std::uint64_t);
}

}  // namespace qm
