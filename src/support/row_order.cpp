/*
 * Turns sort values into unsigned 64-bit integers and orders row ids by them, so the final sort
 * compares nothing but numbers. Texts are replaced by their rank among the distinct texts, and
 * doubles by integers that order the same way. The sort expects the keys row after row, in the
 * same sequence as the row ids it is given.
 */
#include "support/row_order.h"

#include <algorithm>
#include <array>
#include <bit>

#include "support/text.h"

namespace qm {

namespace {

// Texts that compare equal must hash equally, or textRanks could give them different ranks; hence
// the lower-casing when case is ignored.
std::uint64_t hashText(std::string_view s, bool caseInsensitive) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(caseInsensitive ? text::asciiLower(c) : c);
    h *= 1099511628211ull;
  }
  // Mixes high bits into the low ones, from which the slot is taken.
  return h ^ (h >> 29);
}

template <size_t K>
struct KeyedRow {
  std::array<std::uint64_t, K> keys;
  std::uint32_t row;
  // The row id as last criterion makes the result definite although std::sort is not stable.
  bool operator<(const KeyedRow& o) const { return keys != o.keys ? keys < o.keys : row < o.row; }
};

template <size_t K>
void sortKeyed(std::vector<std::uint32_t>& rows, const std::vector<std::uint64_t>& keys) {
  std::vector<KeyedRow<K>> keyed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < K; ++j) keyed[i].keys[j] = keys[i * K + j];
    keyed[i].row = rows[i];
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

}  // namespace

std::vector<std::uint32_t> textRanks(const std::vector<std::string_view>& texts, bool caseInsensitive) {
  std::vector<std::string_view> uniques;
  std::vector<std::uint32_t> uniqueOf(texts.size());
  // A power of two lets the mask replace a modulo. At least twice the text count keeps free slots,
  // so probing always ends: 100 texts get 256 slots.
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
      if (text::compareText(uniques[u - 1], t, caseInsensitive) == 0) {
        uniqueOf[i] = u - 1;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
  // For "b", "a", "b" the uniques are b and a, the sorted order is 1, 0, and the returned ranks
  // are 1, 0, 1.
  std::vector<std::uint32_t> order(uniques.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return text::compareText(uniques[a], uniques[b], caseInsensitive) < 0;
  });
  std::vector<std::uint32_t> rankOfUnique(uniques.size());
  for (size_t i = 0; i < order.size(); ++i) rankOfUnique[order[i]] = static_cast<std::uint32_t>(i);
  for (std::uint32_t& u : uniqueOf) u = rankOfUnique[u];
  return uniqueOf;
}

std::uint64_t orderedBits(double v) {
  if (v == 0) v = 0;  // -0.0 sorts with 0.0
  auto bits = std::bit_cast<std::uint64_t>(v);
  // Negative doubles grow in magnitude as their bits grow, so inverting them reverses their order
  // and clears the top bit. Setting that bit in the others places them above.
  return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

void sortRowsByKeys(std::vector<std::uint32_t>& rows, const std::vector<std::uint64_t>& keys, size_t keyCount) {
  const size_t n = rows.size();
  switch (keyCount) {
    case 0: return;
    case 1: sortKeyed<1>(rows, keys); return;
    case 2: sortKeyed<2>(rows, keys); return;
    case 3: sortKeyed<3>(rows, keys); return;
    default: {
      const size_t k = keyCount;
      std::vector<std::uint32_t> perm(n);
      for (size_t i = 0; i < n; ++i) perm[i] = static_cast<std::uint32_t>(i);
      // Sorts positions rather than row ids, because the keys are found by input position.
      std::sort(perm.begin(), perm.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (size_t j = 0; j < k; ++j)
          if (keys[a * k + j] != keys[b * k + j]) return keys[a * k + j] < keys[b * k + j];
        // Ties keep the input sequence, which is ascending id order for the rows ensureSorted
        // passes.
        return a < b;
      });
      std::vector<std::uint32_t> sorted(n);
      for (size_t i = 0; i < n; ++i) sorted[i] = rows[perm[i]];
      rows.swap(sorted);
    }
  }
}

}  // namespace qm
