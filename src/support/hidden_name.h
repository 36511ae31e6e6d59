#pragma once

#include <string_view>

namespace qm {

// Whether a file or directory name is hidden: it starts with ".". The import does not look
// into hidden entries, and the node tree leaves hidden directories out.
bool isHiddenName(std::string_view name);

}  // namespace qm
