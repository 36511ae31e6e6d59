/*
 * Loads a whole file into a string and tells a missing file apart from one that exists but cannot
 * be read.
 */
#include "support/stored_file.h"

#include <filesystem>
#include <system_error>

#include "support/file_helper.h"

namespace qm {

bool readStoredFile(const std::string& fileName, std::string& text, std::string& error) {
  text.clear();
  std::error_code ec;
  const auto status = std::filesystem::status(fileName, ec);
  // Tested before ec, because status() may set ec for a missing path too.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (ec || status.type() != std::filesystem::file_type::regular || KxFileHelper::isFileOpen(fileName)) {
    error = "Error reading \"" + fileName + "\": the file can't be read";
    return false;
  }
  text = KxFileHelper::fileToStr(fileName);
  return true;
}

}  // namespace qm
