#pragma once

#include <functional>
#include <string>

namespace qm::project {

// The connection settings kept in config.ini. The password is held in clear in memory
// only; the file holds it scrambled.
struct AppConfigDatabase {
  std::string dbType = "MySQL";
  std::string host;
  int port = 3306;
  std::string userName;
  std::string password;
};

// The application settings file config.ini: the connection data and the project opened
// last. When QUILLMARK_DB_PASSWORD is set, load() takes the password from it and save()
// never writes it: the file keeps the password it had.
class AppConfig {
 public:
  // Environment variable that supplies the database password instead of the file.
  static constexpr const char* kPasswordVariable = "QUILLMARK_DB_PASSWORD";

  // `configFileName` overrides the standard location (the --config option); empty keeps it.
  explicit AppConfig(std::string configFileName = {});

  // config.ini beside the executable when that folder is writable, otherwise
  // $XDG_CONFIG_HOME/quillmark/config.ini (default ~/.config/quillmark/config.ini).
  static std::string defaultConfigFileName();
  std::string getConfigFileName() const;

  // Reads the file when it exists (a missing key keeps the field, except the password and
  // the project folder, which become empty), then fires onChangedEvent. A password that is
  // not a valid stored form reads as empty, with a warning through onWarning; so does a port
  // outside 1 to 65535, which gives the default port.
  void load();
  // Writes every key (creating the file, and its folder when it is the standard one), then
  // fires onChangedEvent. Every write leaves the file with mode 0600. Throws std::runtime_error naming the file
  // when it cannot be written; the fields keep their values.
  void save();

  AppConfigDatabase& database() { return database_; }
  const AppConfigDatabase& database() const { return database_; }
  std::string lastOpenedProjectDir;
  // The program that opens a source file at a line, as words with the placeholders {file}
  // and {line}; empty: the program associated with PHP files.
  std::string editorCommand;

  // Forgets the stored password: the next save writes none. A password taken from
  // QUILLMARK_DB_PASSWORD stays in memory.
  void clearStoredPassword();

  static constexpr int kMinPort = 1;
  static constexpr int kMaxPort = 65535;

  // True when the password in memory came from QUILLMARK_DB_PASSWORD.
  bool passwordFromEnvironment() const;

  std::function<void()> onChangedEvent;
  // Warnings about the file's content; by default they go to stderr.
  std::function<void(const std::string&)> onWarning;

 private:
  void changed();
  void readPort(const std::string& value, const std::string& fileName);

  std::string configFileName_;
  AppConfigDatabase database_;
  std::string filePassword_;         // what the file holds, in clear
  std::string environmentPassword_;  // applied by load(); empty when the variable is unset
  bool environmentPasswordSet_ = false;
};

}  // namespace qm::project
