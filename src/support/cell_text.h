#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// Cell values as text and back: how the in-memory table shows numbers and reads them from
// text, shared by its filters so that both spell a value the same way.
namespace qm::cell {

// Floats are kept to 2 decimals.
inline double roundTo2(double v) { return std::round(v * 100.0) / 100.0; }

std::string formatInteger(std::int64_t v);
// The shortest text that reads back as the same value; "0" for both zeros.
std::string formatFloat(double v);

// Blanks around the number and a leading "+" are allowed; false for anything else.
bool parseInteger(std::string_view s, std::int64_t& out);
bool parseFloat(std::string_view s, double& out);
// "1"/"true" and "0"/"false" in any case; "" is false.
bool parseBoolean(std::string_view s, bool& out);

}  // namespace qm::cell
