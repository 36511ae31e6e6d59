/*
 * Keeps the connection settings, the last project folder and the editor command in memory and
 * moves them to and from an ini file. load() fills the fields from the file, then lets the
 * environment password replace the one in memory, while filePassword_ goes on holding the file's
 * own. save() compares the two sources to decide which password to write back. Both finish with
 * changed(), so a listener is told only once the fields are complete, and a save that throws tells
 * it nothing.
 */
#include "project/app_config.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "project/ini_file.h"
#include "project/kx_encryption.h"
#include "support/file_helper.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace qm::project {

namespace {

constexpr const char* kFileName = "config.ini";
constexpr const char* kDatabase = "database";
constexpr const char* kProject = "project";
constexpr const char* kEditor = "editor";

}  // namespace

AppConfig::AppConfig(std::string configFileName) : configFileName_(std::move(configFileName)) {
  onWarning = [](const std::string& message) { std::cerr << "warning: " << message << '\n'; };
}

std::string AppConfig::defaultConfigFileName() {
  const std::string workDir = KxFileHelper::getWorkDir();
  if (!workDir.empty() && ::access(workDir.c_str(), W_OK) == 0) return workDir + "/" + kFileName;
  std::string base;
  // Only an absolute XDG_CONFIG_HOME counts; a relative one falls through to HOME. With neither
  // usable, the path is relative to the current folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".config";
  }
  return base + "/quillmark/" + kFileName;
}

std::string AppConfig::getConfigFileName() const {
  return configFileName_.empty() ? defaultConfigFileName() : configFileName_;
}

// The flag alone is not enough: once database_.password is edited, it differs from the
// environment's value and save() must write it. With "a" in the environment and "b" in the file,
// save() writes "b"; after an edit to "c" it writes "c". A variable that is set but empty also
// counts.
bool AppConfig::passwordFromEnvironment() const {
  return environmentPasswordSet_ && database_.password == environmentPassword_;
}

void AppConfig::load() {
  const std::string fileName = getConfigFileName();
  IniFile ini(fileName);
  if (ini.fileExisted()) {
    database_.dbType = ini.readString(kDatabase, "type", database_.dbType);
    database_.host = ini.readString(kDatabase, "host", database_.host);
    // Read as text, so that readPort() can tell a value that is no number from a number out of
    // range.
    readPort(ini.readString(kDatabase, "port", {}), fileName);
    database_.userName = ini.readString(kDatabase, "username", database_.userName);
    const std::string stored = ini.readString(kDatabase, "password", {});
    std::string bytes;
    if (kx_encryption::decrypt(stored, kx_encryption::kConfigKey, bytes)) {
      filePassword_ = text::decodeProgramText(bytes);
    } else {
      filePassword_.clear();
      if (onWarning) onWarning("the password in " + fileName + " is not readable and is taken as empty");
    }
    database_.password = filePassword_;
    lastOpenedProjectDir = ini.readString(kProject, "dir", {});
    editorCommand = ini.readString(kEditor, "command", editorCommand);
  }
  // Reset first, so that a repeated load() after the variable was unset does not go on taking an
  // old value for the environment's.
  environmentPasswordSet_ = false;
  environmentPassword_.clear();
  if (const char* fromEnv = std::getenv(kPasswordVariable)) {
    environmentPasswordSet_ = true;
    environmentPassword_ = fromEnv;
    database_.password = environmentPassword_;
  }
  changed();
}

void AppConfig::save() {
  const std::string fileName = getConfigFileName();
  if (configFileName_.empty()) {
    // The standard folder under ~/.config may not exist yet.
    std::error_code ec;
    const fs::path folder = fs::path(fileName).parent_path();
    // create_directories returns true only when it made the folder, so a new folder is narrowed to
    // its owner and an existing one keeps its mode.
    if (fs::create_directories(folder, ec)) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  const std::string password = passwordFromEnvironment() ? filePassword_ : database_.password;

  IniFile ini(fileName);
  ini.writeString(kDatabase, "type", database_.dbType);
  ini.writeString(kDatabase, "host", database_.host);
  ini.writeInteger(kDatabase, "port", database_.port);
  ini.writeString(kDatabase, "username", database_.userName);
  ini.writeString(kDatabase, "password", kx_encryption::encrypt(password, kx_encryption::kConfigKey));
  ini.writeString(kProject, "dir", lastOpenedProjectDir);
  // Written once set, so a file that never had the setting keeps its shape.
  if (!editorCommand.empty() || ini.valueExists(kEditor, "command"))
    ini.writeString(kEditor, "command", editorCommand);
  // The file holds the password: whatever mode it had, only its owner may read it now.
  const std::string error = ini.updatePrivateFile();
  if (!error.empty()) throw std::runtime_error(error + " (" + fileName + ")");
  // Reached only after a successful write, so filePassword_ still matches the file when the save
  // throws.
  filePassword_ = password;
  changed();
}

// Sorts the text into three cases. "+3307" sets 3307; "abc", "33x" or an empty text leaves the
// current port; "70000" or "0" gives the default port and a warning. The plus sign is cut off
// first because from_chars does not accept one.
void AppConfig::readPort(const std::string& value, const std::string& fileName) {
  std::string_view digits = text::trim(value);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t port = 0;
  // On overflow from_chars still moves end past the digits, so a number too big for 64 bits passes
  // the next check as a number and ends in the out-of-range case.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Not a number at all: the current port stays, as for a missing key.
  const bool number = ec == std::errc() || ec == std::errc::result_out_of_range;
  if (digits.empty() || end != digits.data() + digits.size() || !number) return;
  if (ec == std::errc() && port >= kMinPort && port <= kMaxPort) {
    database_.port = static_cast<int>(port);
    return;
  }
  // Handed to the connection, a port beyond 16 bits would silently become another one.
  database_.port = AppConfigDatabase{}.port;
  if (onWarning)
    onWarning("the port " + std::string(text::trim(value)) + " in " + fileName + " is outside 1 to 65535; " +
              std::to_string(database_.port) + " is used");
}

// While the environment's password is active only the file's copy is emptied; save() then picks
// that empty copy. No change event is fired here.
void AppConfig::clearStoredPassword() {
  filePassword_.clear();
  if (!passwordFromEnvironment()) database_.password.clear();
}

void AppConfig::changed() {
  if (onChangedEvent) onChangedEvent();
}

}  // namespace qm::project
