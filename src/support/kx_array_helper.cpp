/*
 * Appends to, searches and joins vectors; lookups scan from the front, so their cost grows with
 * the array.
 */
#include "support/kx_array_helper.h"

#include <algorithm>

#include "support/text.h"

namespace qm {

void KxArrayHelper::add(std::vector<std::string>& arr, std::string value) { arr.push_back(std::move(value)); }

void KxArrayHelper::add(std::vector<int>& arr, int value) { arr.push_back(value); }

bool KxArrayHelper::hasValue(const std::vector<std::string>& arr, std::string_view value) {
  return std::find(arr.begin(), arr.end(), value) != arr.end();
}

bool KxArrayHelper::hasValue(const std::vector<int>& arr, int value) {
  return std::find(arr.begin(), arr.end(), value) != arr.end();
}

std::string KxArrayHelper::implode(const std::vector<std::string>& arr, std::string_view separator) {
  std::string result;
  for (const std::string& element : arr) {
    // The test looks at the result, not at the index: "", "a", "", "b" joined with "," gives
    // "a,,b".
    if (!result.empty()) result += separator;
    result += text::trim(element);
  }
  return result;
}

std::string KxArrayHelper::implode(const std::vector<int>& arr, std::string_view separator) {
  std::string result;
  for (int element : arr) {
    // A number's text is never empty, so here every element after the first gets a separator.
    if (!result.empty()) result += separator;
    result += std::to_string(element);
  }
  return result;
}

}  // namespace qm
