#include "php/php_token_list_validator.h"

#include <cstdint>
#include <vector>

#include "php/php_code_parser_util.h"

namespace qm::php {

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
  int64_t openBraces = 0;
  int64_t closeBraces = 0;
  int64_t openParentheses = 0;
  int64_t closeParentheses = 0;
  bool closeTagSeen = false;
  // A parenthesis opened in a function's signature must close before any brace; the balance
  // deliberately carries over from one function to the next.
  int64_t signatureBalance = 0;
  bool inSignature = false;
  bool parenthesisPassed = false;
  bool braceInSignature = false;
  for (const Token* token : visited) {
    if (closeTagSeen) return "close tag found before end of file";
    if (token->type == TokenType::CloseTag) closeTagSeen = true;
    const bool open = isChar(token, '(');
    const bool close = isChar(token, ')');
    const bool openBrace = isChar(token, '{');
    const bool closeBrace = isChar(token, '}');
    openParentheses += open;
    closeParentheses += close;
    openBraces += openBrace;
    closeBraces += closeBrace;
    if (braceInSignature) continue;
    if (!inSignature) {
      if (isWordNamed(token, "function")) {
        inSignature = true;
        parenthesisPassed = false;
      }
      continue;
    }
    if (open) {
      ++signatureBalance;
      parenthesisPassed = true;
    }
    if (close) --signatureBalance;
    if (signatureBalance > 0 && (openBrace || closeBrace)) braceInSignature = true;
    if (parenthesisPassed && openBrace) inSignature = false;
  }
  if (openBraces > closeBraces) return "open brackets > closed brackets";
  if (openBraces < closeBraces) return "open brackets < closed brackets";
  if (openParentheses != closeParentheses) return "Parentheses mismatch";
  if (braceInSignature) return "bracket found";
  return {};
}

}  // namespace qm::php
