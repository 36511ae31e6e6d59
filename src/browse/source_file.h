#pragma once

#include <string>

namespace qm::browse {

// A source file of the snapshot as it is on disk now.
struct SourceFile {
  std::string path;     // project root + file name
  std::string message;  // "File not found", "File is changed" or "" when the text can be shown
  std::string text;     // the file decoded from Windows-1252 (UTF-8); empty with a message
};

// Reads a file of the snapshot (a name as stored, "/src/a.php") below the project root.
// A missing file, or one whose MD5 differs from the stored one (when one is stored), gives
// the message instead of the text, so a viewer never shows lines that no longer match the
// snapshot's rows.
SourceFile readSourceFile(const std::string& projectDir, const std::string& fileName,
                          const std::string& storedMd5);

// Project root and file name joined with one "/".
std::string sourcePath(const std::string& projectDir, const std::string& fileName);

}  // namespace qm::browse
