/*
 * Holds a project's root, options and tables and moves them between memory and the XML files in
 * the storage folder below the root. The project's own options pass through toXml() and fromXml(),
 * while the tables are handed to store functions with paths built from dir_, so setDir() has to
 * come before loading or saving. load() runs the four loaders in order, an empty text from one
 * meaning that the next may run. Loading the project file also settles the database name before
 * listeners are told of the change.
 */
#include "project/app_project.h"

#include <openssl/rand.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "rules/code_rule_store_xml.h"
#include "rules/ignore_store_xml.h"
#include "structure/structure_xml.h"
#include "support/file_helper.h"
#include "support/markup_block_reader.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace qm::project {

namespace {

constexpr std::int32_t kDefaultLimit = 500;

// A decimal 32-bit number above 10, else the default limit.
std::int32_t readLimit(const std::string& value) {
  std::string_view digits = value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // "+800" gives 800, while "10", "-5", "12a", an empty text and a number too big for 32 bits all
  // give the default. Comparing end with the end of the text is what rejects trailing characters
  // such as the "a" in "12a".
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || number <= 10) {
    return kDefaultLimit;
  }
  return number;
}

// A whole project element: "<project ...>...</project>", or an empty "<project/>". The block
// reader also ends a block at the first "/>" it meets, which in a file cut off after an empty
// inner element is that element's end, not the project's.
bool isCompleteProjectElement(std::string_view block) {
  const std::string lower = text::toLowerAscii(block);
  if (lower.ends_with("</project>")) return true;
  // The search starts at 1 to pass over the element's own "<". "<project/>" has no second one and
  // is whole; "<project><a/>" has one, so its "/>" belongs to the inner element.
  return lower.ends_with("/>") && lower.find('<', 1) == std::string::npos;
}

std::string randomGuidText() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("No random numbers for a new project id");
  // Sets the version 4 and variant bits of a random GUID and keeps the other bits: 0xAB in b[6]
  // becomes 0x4B, and 0xFF in b[8] becomes 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // Two braces, 32 hex digits and four dashes make 38 characters, plus the closing null.
  char text[39];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace

// Works on the text of the path alone: symbolic links are not resolved and the folder need not
// exist. "/a/b/../c/" becomes "/a/c", and an empty dir stands for the current folder.
std::string canonicalProjectDir(const std::string& dir) {
  fs::path path = dir.empty() ? fs::current_path() : fs::absolute(fs::path(dir));
  std::string result = path.lexically_normal().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool isDriveRoot(const std::string& dir) { return dir == "/"; }

AppProject::AppProject()
    : dataSetValidationRule_(std::make_unique<rules::DataSetValidationRule>()),
      dataSetNodeDef_(std::make_unique<structure::DataSetNodeDef>()),
      dataSetNodeParam_(std::make_unique<structure::DataSetNodeParam>()),
      dataSetIgnore_(std::make_unique<rules::DataSetIgnore>()) {}

// Moving leaves the source's table pointers null, so its table accessors must not be called until
// another project is assigned to it.
AppProject::AppProject(AppProject&&) noexcept = default;
AppProject& AppProject::operator=(AppProject&&) noexcept = default;
AppProject::~AppProject() = default;

void AppProject::setDir(const std::string& dir) { dir_ = canonicalProjectDir(dir); }

std::string AppProject::getName() const {
  const std::vector<std::string> parts = text::split(text::replaceAll(dir_, "\\", "/"), '/');
  return parts.back();
}

std::string AppProject::getStorageDir() const { return dir_ + "/" + kStorageFolder; }
std::string AppProject::getProjectFileName() const { return getStorageDir() + "/project.xml"; }
std::string AppProject::getStructureFileName() const { return getStorageDir() + "/structure.xml"; }
std::string AppProject::getValidationConfigFileName() const { return getStorageDir() + "/coderules.xml"; }
std::string AppProject::getIgnoreFileName() const { return getStorageDir() + "/ignore.xml"; }

bool AppProject::isProjectDir(const std::string& dir) {
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined gives false instead of an
  // exception.
  return fs::is_directory(fs::path(dir) / kStorageFolder, ec);
}

bool AppProject::isValidDataBaseName(const std::string& name) {
  constexpr size_t kPrefix = 4;  // "tsn-"
  constexpr size_t kIdEnd = kPrefix + 10;
  // The shortest valid name has 4 + 10 + 1 = 15 characters, with nothing after the second dash,
  // and the longest has 35. Testing the length first also keeps name[kIdEnd], at index 14, within
  // the text.
  if (name.size() < kIdEnd + 1 || name.size() > kIdEnd + 1 + 20) return false;
  if (name.compare(0, kPrefix, "tsn-") != 0 || name[kIdEnd] != '-') return false;
  for (size_t i = kPrefix; i < kIdEnd; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  for (size_t i = kIdEnd + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  return true;
}

// The ten digits kept from the hash carry 40 bits, and their variety comes from the random GUID.
// Throws when no random bytes are available.
std::string AppProject::createId() { return KxFileHelper::md5String(randomGuidText()).substr(0, 10); }

std::string AppProject::createDataBaseName() const {
  static constexpr std::string_view kAllowed = "abcdefghijklmnopqrstuvwxyz0123456789_-";
  std::string kept;
  // Lowering the case first keeps capitals that the filter would otherwise drop: "My Shop 2"
  // becomes "myshop2". The limit of 20 counts kept characters, not those read. A name with no
  // allowed character leaves the tail empty, which isValidDataBaseName() still accepts.
  for (char c : text::toLowerAscii(getName())) {
    if (kAllowed.find(c) != std::string_view::npos && kept.size() < 20) kept.push_back(c);
  }
  return "tsn-" + createId() + "-" + kept;
}

std::string AppProject::getDataBaseName() {
  // Only a well-formed name is used: it becomes a MySQL identifier and a file name.
  if (!isValidDataBaseName(dataBaseName_)) dataBaseName_ = createDataBaseName();
  return dataBaseName_;
}

std::string AppProject::setContentValue(const std::string& value) {
  // The ampersand goes first; done last, it would also escape the ones just written and turn "<"
  // into "&amp;lt;".
  std::string s = text::replaceAll(value, "&", "&amp;");
  s = text::replaceAll(s, "<", "&lt;");
  return text::replaceAll(s, ">", "&gt;");
}

std::string AppProject::getContentValue(const std::string& xmlBlock, const std::string& tagName) {
  std::string s = markup::getContent(xmlBlock, tagName, true);
  s = text::replaceAll(s, "&lt;", "<");
  s = text::replaceAll(s, "&gt;", ">");
  // Last, so that a literal "&lt;" in the original text, stored as "&amp;lt;", comes back as
  // "&lt;" and not as "<".
  return text::replaceAll(s, "&amp;", "&");
}

bool AppProject::stringToBoolean(const std::string& value) {
  return value == "1" || text::equalsIgnoreCase(value, "true");
}

std::vector<std::string> AppProject::getSubDirs() const {
  std::vector<std::string> dirs;
  for (std::string_view line : text::splitLines(vendorDirs)) {
    if (!text::isBlank(line)) dirs.emplace_back(line);
  }
  return dirs;
}

std::string AppProject::toXml() {
  // Called for its effect: dataBaseName_ is well formed from here on, and its permitted characters
  // need no escaping below.
  getDataBaseName();
  std::string xml;
  xml += "<project>\r\n";
  xml += "  <database_name>" + dataBaseName_ + "</database_name>\r\n";
  xml += "  <vendor_dirs>" + setContentValue(vendorDirs) + "</vendor_dirs>\r\n";
  xml += "  <max_parsing_time>" + std::to_string(maxTokenizerTime) + "</max_parsing_time>\r\n";
  xml += "  <max_file_size>" + std::to_string(maxFileSize) + "</max_file_size>\r\n";
  xml += std::string("  <include_code>") + booleanToString(includeCode) + "</include_code>\r\n";
  xml += "  <php_file_extensions>" + setContentValue(phpExtensions) + "</php_file_extensions>\r\n";
  xml += "  <doc_file_extensions>" + setContentValue(docExtensions) + "</doc_file_extensions>\r\n";
  xml += "</project>\r\n";
  return xml;
}

bool AppProject::fromXml(const std::string& xml) {
  const std::string block = markup::getFirstBlockByTagname(xml, "project");
  // Tested before the first assignment, so a false result leaves all fields as they were.
  if (block.empty() || !isCompleteProjectElement(block)) return false;
  // Taken over unchecked; loadProject() and getDataBaseName() test it and replace a malformed one.
  dataBaseName_ = markup::getContent(block, "database_name", true);
  vendorDirs = getContentValue(block, "vendor_dirs");
  // Not stored in the file, but derived anew from the folder list.
  useVendorSubdir = !vendorDirs.empty();
  maxTokenizerTime = readLimit(markup::getContent(block, "max_parsing_time", true));
  maxFileSize = readLimit(markup::getContent(block, "max_file_size", true));
  includeCode = markup::getContent(block, "include_code", true) == "1";
  phpExtensions = getContentValue(block, "php_file_extensions");
  docExtensions = getContentValue(block, "doc_file_extensions");
  return true;
}

std::string AppProject::saveProject() {
  const std::string xml = toXml();
  const fs::path storage = getStorageDir();
  std::error_code ec;
  if (!fs::is_directory(storage, ec)) {
    // Makes one level only, so the project's root must already exist.
    if (!fs::create_directory(storage, ec) || ec) {
      throw std::runtime_error("Can't create folder " + storage.string() + ": " + ec.message());
    }
  }
  return KxFileHelper::strToFile(xml, getProjectFileName());
}

std::string AppProject::loadProject() {
  const std::string fileName = getProjectFileName();
  std::error_code ec;
  if (fs::exists(fileName, ec)) {
    if (KxFileHelper::isFileOpen(fileName)) return "Error reading file: " + fileName + " can't be opened";
    // A damaged file is reported and left alone, so a later save can't overwrite what the
    // user may still repair.
    if (!fromXml(KxFileHelper::fileToStr(fileName))) {
      return "Error reading file: " + fileName + " holds no complete project element";
    }
    // A missing or malformed name is replaced by a new one, saved at once: left in memory,
    // every later load would make up yet another database.
    if (!isValidDataBaseName(dataBaseName_)) saveProject();
  }
  // Also reached when there is no file, with the fields keeping their values. The early returns
  // above skip it, so listeners never act on a file that was refused.
  if (onChangedEvent) onChangedEvent();
  return {};
}

std::string AppProject::load() {
  // Nothing is rolled back when a step fails: with a bad structure.xml, the project's options are
  // already applied and its change event has fired, while rules and ignore list are not loaded.
  for (auto step : {&AppProject::loadProject, &AppProject::loadStructure, &AppProject::loadValidationConfig,
                    &AppProject::loadIgnore}) {
    std::string message = (this->*step)();
    if (!message.empty()) return message;
  }
  return {};
}

std::string AppProject::saveStructure() {
  return structure::saveStructureFile(getStructureFileName(), *dataSetNodeDef_, *dataSetNodeParam_);
}

std::string AppProject::loadStructure() {
  return structure::loadStructureFile(getStructureFileName(), *dataSetNodeDef_, *dataSetNodeParam_);
}

std::string AppProject::saveValidationConfig() {
  return rules::CodeRuleStoreXML().save(*dataSetValidationRule_, getValidationConfigFileName());
}

std::string AppProject::loadValidationConfig() {
  const std::string fileName = getValidationConfigFileName();
  std::error_code ec;
  // Without a file the table keeps what it holds; a new project saves that.
  if (!fs::exists(fileName, ec) && !ec) return {};
  return rules::CodeRuleStoreXML().load(*dataSetValidationRule_, fileName);
}

// The rules:: prefix is needed here and in loadIgnore(): the bare name would find the member
// itself, which takes no arguments.
std::string AppProject::saveIgnore() { return rules::saveIgnore(*dataSetIgnore_, getIgnoreFileName()); }

std::string AppProject::loadIgnore() { return rules::loadIgnore(*dataSetIgnore_, getIgnoreFileName()); }

}  // namespace qm::project
