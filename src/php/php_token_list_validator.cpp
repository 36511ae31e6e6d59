#include "php/php_token_list_validator.h"

#include <cstdint>

#include "php/php_code_parser_util.h"

namespace qm::php {

namespace {

// A parenthesis opened in a function's signature must close before any brace; the balance
// deliberately carries over from one function to the next.
bool hasBraceInSignature(TokenList& list) {
  int64_t balance = 0;
  for (Token* token = list.first(); token; token = list.next()) {
    if (!token->isWord("function")) continue;
    bool parenthesisPassed = false;
    while ((token = list.next())) {
      if (isChar(token, '(')) {
        ++balance;
        parenthesisPassed = true;
      }
      if (isChar(token, ')')) --balance;
      const bool brace = isChar(token, '{') || isChar(token, '}');
      if (balance > 0 && brace) return true;
      if (parenthesisPassed && isChar(token, '{')) break;
    }
    if (!token) break;
  }
  return false;
}

}  // namespace

std::string PHPTokenListValidator::execute(TokenList& tokenList) const {
  int64_t openBraces = 0;
  int64_t closeBraces = 0;
  int64_t openParentheses = 0;
  int64_t closeParentheses = 0;
  bool closeTagSeen = false;
  for (Token* token = tokenList.first(); token; token = tokenList.next()) {
    if (closeTagSeen) return "close tag found before end of file";
    if (token->type == TokenType::CloseTag) closeTagSeen = true;
    if (isChar(token, '{')) ++openBraces;
    if (isChar(token, '}')) ++closeBraces;
    if (isChar(token, '(')) ++openParentheses;
    if (isChar(token, ')')) ++closeParentheses;
  }
  if (openBraces > closeBraces) return "open brackets > closed brackets";
  if (openBraces < closeBraces) return "open brackets < closed brackets";
  if (openParentheses != closeParentheses) return "Parentheses mismatch";
  if (hasBraceInSignature(tokenList)) return "bracket found";
  return {};
}

}  // namespace qm::php
