#pragma once

#include <string>

namespace qm {

// Reads one of the project's stored files (coderules.xml, ignore.xml, structure.xml) as
// text. A missing file gives "" and true; a file that exists but cannot be read (no
// permission, a folder of that name) gives false and a message naming it, so that a later
// save cannot replace its content with an empty table.
bool readStoredFile(const std::string& fileName, std::string& text, std::string& error);

}  // namespace qm
