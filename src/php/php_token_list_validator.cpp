#include "php/php_token_list_validator.h"

#include <vector>

#include "php/php_code_parser_util.h"

namespace qm::php {

std::string TokenListCheck::message() const {
  if (closeTagFollowed_) return "close tag found before end of file";
  if (openBraces_ > closeBraces_) return "open brackets > closed brackets";
  if (openBraces_ < closeBraces_) return "open brackets < closed brackets";
  if (openParentheses_ != closeParentheses_) return "Parentheses mismatch";
  if (braceInSignature_) return "bracket found";
  return {};
}

std::string PHPTokenListValidator::execute(TokenList& tokenList) const {
  std::vector<Token*> visited;
  visited.reserve(static_cast<size_t>(tokenList.count()));
  for (int32_t i = 0; i < tokenList.count(); ++i) {
    Token* token = tokenList.getByIndex(i);
    if (i == 0 || !isBlankToken(token)) visited.push_back(token);
  }
  return execute(visited);
}

std::string PHPTokenListValidator::execute(std::span<Token* const> visited) const {
  TokenListCheck check;
  for (const Token* token : visited) {
    check.add(token);
    if (check.hasFailed()) break;
  }
  return check.message();
}

}  // namespace qm::php
