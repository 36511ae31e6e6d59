#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qm::project {

// A Windows-style INI file ("[section]" headers, "key=value" lines) with TIniFile
// semantics: sections and keys match ASCII case-insensitively, a missing key yields the
// caller's default, writing a key replaces its line or adds it to its section (creating the
// section as needed). Other lines, comments included, are kept as they are. Changes stay
// in memory until updateFile().
class IniFile {
 public:
  // Reads the file when it exists (UTF-8, or Windows-1252 for older files).
  explicit IniFile(std::string fileName);

  const std::string& fileName() const { return fileName_; }
  bool fileExisted() const { return fileExisted_; }

  bool sectionExists(const std::string& section) const;
  bool valueExists(const std::string& section, const std::string& key) const;
  // The value without surrounding blanks; a value in double quotes loses the quotes.
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // `defaultValue` when the key is missing or its value is not a 32-bit decimal integer.
  int readInteger(const std::string& section, const std::string& key, int defaultValue) const;

  // Values with blanks at either end are written in double quotes so they read back
  // intact. A value holding a line break cannot be stored and throws std::invalid_argument.
  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, int value);

  // Writes the text atomically. "" on success, else the file routine's message.
  std::string updateFile(mode_t newFileMode = 0666) const;
  // updateFile for a file that holds a secret: new or replaced, only its owner may read it.
  std::string updatePrivateFile() const;
  std::string toString() const;

 private:
  // Index range [begin, end) of the lines of a section's body; begin == npos when absent.
  struct SectionRange {
    size_t header;
    size_t begin;
    size_t end;
  };
  bool findSection(const std::string& section, SectionRange& range) const;
  size_t findKey(const SectionRange& range, const std::string& key) const;

  std::string fileName_;
  bool fileExisted_ = false;
  std::vector<std::string> lines_;
  std::string lineEnd_ = "\r\n";
};

}  // namespace qm::project
