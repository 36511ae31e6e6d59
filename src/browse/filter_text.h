#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::browse {

// Pieces of a table filter built from values the user typed or picked. Values are always
// quoted literals: a quote is doubled, and in a "contains" pattern "%" and "_" (and the
// escape character itself) are escaped, so a value can never change what the filter does.
class FilterText {
 public:
  static constexpr char kLikeEscape = '!';

  // 'value' with single quotes doubled.
  static std::string quote(std::string_view value);
  // column like '%value%', with " escape '!'" when the value holds %, _ or !.
  static std::string contains(std::string_view column, std::string_view value);
  // column = 'value'
  static std::string equals(std::string_view column, std::string_view value);
  // column >= 'number'
  static std::string atLeast(std::string_view column, long long number);
  // The conditions joined with " and "; a free expression, when given, is added in
  // parentheses so its "or" cannot reach the other conditions.
  static std::string join(const std::vector<std::string>& conditions,
                          std::string_view expression = {});
};

}  // namespace qm::browse
