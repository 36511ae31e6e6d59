#pragma once

#include <cstdint>
#include <vector>

namespace qm {

// Marks packed 64 to a word, one per row, as the in-memory table keeps its null, Boolean
// and deleted marks.
inline bool testBit(const std::vector<std::uint64_t>& bits, std::uint32_t row) {
  return (bits[row >> 6] >> (row & 63)) & 1u;
}

inline void assignBit(std::vector<std::uint64_t>& bits, std::uint32_t row, bool on) {
  std::uint64_t mask = std::uint64_t{1} << (row & 63);
  if (on)
    bits[row >> 6] |= mask;
  else
    bits[row >> 6] &= ~mask;
}

}  // namespace qm
