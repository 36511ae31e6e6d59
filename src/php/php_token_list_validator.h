#pragma once

#include <span>
#include <string>

#include "php/token_list.h"

namespace qm::php {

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
