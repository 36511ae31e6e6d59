#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "php/token_list.h"

namespace qm::php {

// The validator's checks fed one token at a time, so that a caller walking the list anyway
// needs no second pass: add() the tokens the cursor would visit, in order, then message().
class TokenListCheck {
 public:
  void add(const Token* token);
  // Once true, further tokens change nothing.
  bool hasFailed() const { return closeTagFollowed_; }
  // Empty for an acceptable list, else the one message that rejects it.
  std::string message() const;

 private:
  int64_t openBraces_ = 0;
  int64_t closeBraces_ = 0;
  int64_t openParentheses_ = 0;
  int64_t closeParentheses_ = 0;
  bool closeTagSeen_ = false;
  bool closeTagFollowed_ = false;
  // A parenthesis opened in a function's signature must close before any brace; the balance
  // deliberately carries over from one function to the next.
  int64_t signatureBalance_ = 0;
  bool inSignature_ = false;
  bool parenthesisPassed_ = false;
  bool braceInSignature_ = false;
};

// Checks a whole file's token list before parsing: one PHP block closed at most at the very
// end, balanced braces and parentheses, and no brace inside a function's parameter list.
class PHPTokenListValidator {
 public:
  // Empty for an acceptable list, else the one message that rejects it.
  std::string execute(TokenList& tokenList) const;
  // The same on the tokens the cursor would visit: the list's first token, then every token
  // that is not whitespace.
  std::string execute(std::span<Token* const> visited) const;
};

}  // namespace qm::php
