#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::project {

// Turns a folder as given by the user into an absolute path without "." or ".." parts and
// without a trailing "/" (the root stays "/").
std::string canonicalProjectDir(const std::string& dir);

// The open project: its root, the storage folder ".code" below it, the options kept in
// .code/project.xml and the name of its snapshot database. The tables of the node
// structure, rule configurations and ignore list belong to the layers that define them;
// load() runs their loaders in the project's fixed order.
class AppProject {
 public:
  static constexpr const char* kStorageFolder = ".code";

  AppProject() = default;

  const std::string& dir() const { return dir_; }
  // Sets the root, canonicalised (see canonicalProjectDir).
  void setDir(const std::string& dir);

  // The last path component of the root ("" when it ends with a separator).
  std::string getName() const;
  std::string getStorageDir() const;
  std::string getProjectFileName() const;
  std::string getStructureFileName() const;
  std::string getValidationConfigFileName() const;
  std::string getIgnoreFileName() const;

  static bool isProjectDir(const std::string& dir);

  // The database name; a missing or malformed name is replaced (in memory) by a new one.
  std::string getDataBaseName();
  const std::string& dataBaseName() const { return dataBaseName_; }
  void setDataBaseName(std::string name) { dataBaseName_ = std::move(name); }
  // True for "tsn-", ten lower-case hex digits, "-" and up to 20 of [a-z0-9_-].
  static bool isValidDataBaseName(const std::string& name);
  // Ten lower-case hex digits from the MD5 of a fresh GUID in registry form.
  static std::string createId();
  std::string createDataBaseName() const;

  // Writes project.xml (creating .code when missing). "" or the file routine's message;
  // throws std::runtime_error when the storage folder cannot be created.
  std::string saveProject();
  // Reads project.xml when it exists (an empty database name leads to a save), then fires
  // onChangedEvent. A file without a complete project element returns a message naming the
  // file and changes nothing.
  std::string loadProject();
  // The text saveProject writes.
  std::string toXml();
  // Applies a project.xml text to the fields; false when it holds no project element.
  bool fromXml(const std::string& xml);

  // The project's other files, loaded after project.xml; each returns "" or a message.
  struct FileLoaders {
    std::function<std::string(const std::string& fileName)> structure;
    std::function<std::string(const std::string& fileName)> validationConfig;
    std::function<std::string(const std::string& fileName)> ignore;
  };
  // loadProject, then the structure, the rule configurations and the ignore list; stops at
  // the first message and returns it.
  std::string load(const FileLoaders& loaders);

  // "<" and ">" as "&lt;" and "&gt;", and "&" as "&amp;" before them.
  static std::string setContentValue(const std::string& value);
  // The trimmed content of `tagName` in `xmlBlock`, unescaped ("&amp;" last).
  static std::string getContentValue(const std::string& xmlBlock, const std::string& tagName);
  static std::string booleanToString(bool value) { return value ? "1" : "0"; }
  // True for "1" and any letter case of "true".
  static bool stringToBoolean(const std::string& value);

  static std::vector<std::string> getPHPFileExtensions() { return {"php"}; }
  static std::vector<std::string> getDocFileExtensions() { return {"txt", "md"}; }
  static std::vector<std::string> getAllFileExtensions() { return {"php", "md", "txt"}; }
  // The non-blank lines of vendorDirs, in order, as written.
  std::vector<std::string> getSubDirs() const;

  bool useVendorSubdir = false;
  std::string vendorDirs;  // one "/relative/path" per line, lines joined with CR LF
  std::string docExtensions;
  std::string phpExtensions;
  std::int32_t maxTokenizerTime = 500;  // milliseconds per file
  std::int32_t maxFileSize = 500;       // kB
  bool includeCode = false;

  std::function<void()> onChangedEvent;

 private:
  std::string dir_;
  std::string dataBaseName_;
};

}  // namespace qm::project
