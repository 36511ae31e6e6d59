#pragma once

#include <string>
#include <string_view>

namespace qm::import {

// Reads a whole file. On failure returns false and sets Error to the reason
// ("No such file or directory", "Permission denied", ...).
bool readFileBytes(const std::string& path, std::string& bytes, std::string& error);

}  // namespace qm::import
