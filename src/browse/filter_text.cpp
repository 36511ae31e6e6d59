/*
 * Builds SQL-style conditions as text, with each value passing through quote. Column names are
 * inserted as they are, so callers must pass plain column names.
 */
#include "browse/filter_text.h"

#include "support/text.h"

namespace qm::browse {

std::string FilterText::quote(std::string_view value) {
  return "'" + text::replaceAll(value, "'", "''") + "'";
}

// Wildcards are escaped first and quotes doubled afterwards, on the finished pattern. For column
// c, the value 5%_o'k gives c like '%5!%!_o''k%' escape '!'.
std::string FilterText::contains(std::string_view column, std::string_view value) {
  std::string pattern;
  bool escaped = false;
  for (char c : value) {
    if (c == '%' || c == '_' || c == kLikeEscape) {
      pattern += kLikeEscape;
      escaped = true;
    }
    pattern += c;
  }
  std::string condition = std::string(column) + " like " + quote("%" + pattern + "%");
  if (escaped) condition += std::string(" escape '") + kLikeEscape + "'";
  return condition;
}

std::string FilterText::equals(std::string_view column, std::string_view value) {
  return std::string(column) + " = " + quote(value);
}

std::string FilterText::atLeast(std::string_view column, long long number) {
  return std::string(column) + " >= " + quote(std::to_string(number));
}

std::string FilterText::join(const std::vector<std::string>& conditions,
                             std::string_view expression) {
  std::vector<std::string> all = conditions;
  // A blank expression is dropped, as empty parentheses would not form a condition.
  if (!text::isBlank(expression)) all.push_back("(" + std::string(text::trim(expression)) + ")");
  return text::join(all, " and ");
}

}  // namespace qm::browse
