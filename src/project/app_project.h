#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/data_set_validation_rule.h"
#include "structure/data_set_node_def.h"

namespace qm::project {

// Turns a folder as given by the user into an absolute path without "." or ".." parts and
// without a trailing "/" (the root stays "/").
std::string canonicalProjectDir(const std::string& dir);

// True for the root of the file system, where no project is made: its .code would sit
// above every other project. Dir is taken as canonicalProjectDir gives it.
bool isDriveRoot(const std::string& dir);

// The open project: its root, the storage folder ".code" below it, the options kept in
// .code/project.xml, the name of its snapshot database, and the in-memory tables of the
// node structure, the rule configurations and the ignore list with their files.
class AppProject {
 public:
  static constexpr const char* kStorageFolder = ".code";

  // Creates the four tables, empty.
  AppProject();
  AppProject(AppProject&&) noexcept;
  AppProject& operator=(AppProject&&) noexcept;
  ~AppProject();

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
  // Reads project.xml when it exists (a missing or malformed database name is replaced and
  // saved, once), then fires
  // onChangedEvent. A file without a complete project element returns a message naming the
  // file and changes nothing.
  std::string loadProject();
  // The text saveProject writes.
  std::string toXml();
  // Applies a project.xml text to the fields; false, changing nothing, when it holds no
  // complete project element.
  bool fromXml(const std::string& xml);

  // loadProject, then loadStructure, loadValidationConfig and loadIgnore; stops at the
  // first message and returns it.
  std::string load();

  rules::DataSetValidationRule& dataSetValidationRule() { return *dataSetValidationRule_; }
  structure::DataSetNodeDef& dataSetNodeDef() { return *dataSetNodeDef_; }
  structure::DataSetNodeParam& dataSetNodeParam() { return *dataSetNodeParam_; }
  rules::DataSetIgnore& dataSetIgnore() { return *dataSetIgnore_; }

  // structure.xml. Loading a missing file empties both tables; a file that cannot be read
  // or holds a bad node id gives a message naming it and changes nothing.
  std::string saveStructure();
  std::string loadStructure();
  // coderules.xml. Loading leaves the table untouched when the file does not exist.
  std::string saveValidationConfig();
  std::string loadValidationConfig();
  // ignore.xml. Loading empties the table, then fills it when the file exists.
  std::string saveIgnore();
  std::string loadIgnore();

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
  // Held by pointer so the project can be moved; the tables themselves cannot.
  std::unique_ptr<rules::DataSetValidationRule> dataSetValidationRule_;
  std::unique_ptr<structure::DataSetNodeDef> dataSetNodeDef_;
  std::unique_ptr<structure::DataSetNodeParam> dataSetNodeParam_;
  std::unique_ptr<rules::DataSetIgnore> dataSetIgnore_;
};

}  // namespace qm::project
