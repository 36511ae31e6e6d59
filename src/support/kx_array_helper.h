#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Small operations on string and integer arrays.
class KxArrayHelper {
 public:
  static void add(std::vector<std::string>& arr, std::string value);
  static void add(std::vector<int>& arr, int value);
  // Exact, case-sensitive membership.
  static bool hasValue(const std::vector<std::string>& arr, std::string_view value);
  static bool hasValue(const std::vector<int>& arr, int value);
  // Joins the trimmed elements; the separator goes only after a non-empty result, so
  // leading empty elements add nothing while later ones still add their separators.
  static std::string implode(const std::vector<std::string>& arr, std::string_view separator);
  static std::string implode(const std::vector<int>& arr, std::string_view separator);
};

}  // namespace qm
