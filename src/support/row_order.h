#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

// Dense ranks of the texts: equal texts (under the chosen case rule) share a rank and ranks
// follow the text order, so a sort compares integers instead of texts.
std::vector<std::uint32_t> textRanks(const std::vector<std::string_view>& texts, bool caseInsensitive);

// An unsigned integer that orders like the double (-0.0 with 0.0).
std::uint64_t orderedBits(double v);

// Sorts the rows by their keys: `keyCount` unsigned keys per row, those of rows[i] at
// keys[i * keyCount ...], compared in turn; rows with equal keys keep the order of their ids.
void sortRowsByKeys(std::vector<std::uint32_t>& rows, const std::vector<std::uint64_t>& keys, size_t keyCount);

}  // namespace qm
