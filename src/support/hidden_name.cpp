/*
 * Tests the first character; the emptiness check must come first because front() needs one.
 */
#include "support/hidden_name.h"

namespace qm {

bool isHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

}  // namespace qm
