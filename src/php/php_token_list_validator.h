#pragma once

#include <string>

#include "php/token_list.h"

namespace qm::php {

// Checks a whole file's token list before parsing: one PHP block closed at most at the very
// end, balanced braces and parentheses, and no brace inside a function's parameter list.
class PHPTokenListValidator {
 public:
  // Empty for an acceptable list, else the one message that rejects it. Moves the cursor.
  std::string execute(TokenList& tokenList) const;
};

}  // namespace qm::php
