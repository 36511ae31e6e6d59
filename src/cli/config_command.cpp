/*
 * Shows, changes or tries out the database connection settings. runConfig loads the configuration,
 * lays the given options over it in memory and then takes one of two ways: with the test
 * subcommand it opens a connection and saves nothing, otherwise it saves if something was given
 * and prints the result as text or JSON. An empty host stands for the embedded store throughout.
 * The password comes from stdin, and the printed settings tell only whether one is set.
 */
#include <termios.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
#include "db/data_base.h"
#include "project/app_config.h"

namespace qm::cli {

namespace {

// The optional members keep "not given" apart from "given but empty", so --editor "" is a change
// that clears the editor command, while leaving the option out keeps the stored one.
struct ConfigOptions {
  std::optional<std::string> host;
  std::optional<int> port;
  std::optional<std::string> user;
  bool passwordStdin = false;
  bool embedded = false;
  std::optional<std::string> editor;
  OutputFormat format = OutputFormat::Text;
  // Filled in at registration, since runConfig dereferences it without a null check to learn
  // whether test was given.
  CLI::App* test = nullptr;

  // Tests whether an option was given, not whether its value differs: passing the port already
  // stored still counts as a change and saves the file.
  bool changesSomething() const { return host || port || user || passwordStdin || embedded || editor; }
};

void printSettings(const project::AppConfig& config) {
  const project::AppConfigDatabase& db = config.database();
  std::cout << "config file: " << config.getConfigFileName() << "\n";
  // The host alone decides between the two stores; dbType is shown as the server's kind only when
  // a host is set.
  if (db.host.empty()) {
    std::cout << "store:       embedded (SQLite files in each project's .code folder)\n";
  } else {
    std::cout << "store:       " << db.dbType << " server\n";
  }
  std::cout << "host:        " << db.host << "\n";
  std::cout << "port:        " << db.port << "\n";
  std::cout << "user:        " << db.userName << "\n";
  std::string password = db.password.empty() ? "not set" : "set";
  if (config.passwordFromEnvironment()) password += " (from " + std::string(project::AppConfig::kPasswordVariable) + ")";
  std::cout << "password:    " << password << "\n";
  if (!config.editorCommand.empty()) std::cout << "editor:      " << config.editorCommand << "\n";
}

// The settings as one JSON object; the password only as whether it is set, never its value.
void printSettingsJson(const project::AppConfig& config, bool saved) {
  const project::AppConfigDatabase& db = config.database();
  nlohmann::ordered_json out;
  out["configFile"] = config.getConfigFileName();
  out["saved"] = saved;
  out["store"] = db.host.empty() ? "embedded" : "server";
  out["serverType"] = db.dbType;
  out["host"] = db.host;
  out["port"] = db.port;
  out["user"] = db.userName;
  out["passwordSet"] = !db.password.empty();
  out["passwordFromEnvironment"] = config.passwordFromEnvironment();
  out["editor"] = config.editorCommand;
  std::cout << out.dump(2) << "\n";
}

// One line from stdin without its line end; false when stdin is closed.
// On a terminal the typed characters are not echoed.
bool readPassword(std::string& password) {
  termios saved {};
  // Both calls must succeed before echo is touched, because the saved state is what gets restored
  // at the end. Piped input fails the first test and is read without a prompt.
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios silent = saved;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    // The prompt goes to stderr so that stdout carries only the settings, which matters with JSON
    // output.
    std::cerr << "Password: " << std::flush;
  }
  // The outcome is kept instead of returned at once, because the terminal has to get its echo back
  // even when reading fails.
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  if (!read) return false;
  // A line ending in CR LF leaves the CR behind after getline: "abc\r" becomes "abc". Only one is
  // removed, and other whitespace stays part of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

int testConnection(const project::AppConfig& config) {
  db::DataBaseConfig settings;
  settings.host = config.database().host;
  settings.port = config.database().port;
  settings.userName = config.database().userName;
  settings.password = config.database().password;
  db::DataBase connection(settings);
  if (connection.connect()) {
    std::cout << "Successfully connected to the database.\n";
    if (settings.isEmbedded()) std::cout << "(embedded store: no MySQL server is set up)\n";
    connection.disconnect();
    return kExitOk;
  }
  // Thrown with the default kExitUsage, so a failed test exits with 2 and the connection's own
  // error appears as the detail line.
  throw CliError("Can't connect to MySQL server", {connection.lastConnectError()});
}

int runConfig(const ConfigOptions& options, const CliContext& context) {
  project::AppConfig config(context.configFile);
  config.load();

  // A reference into config, so the assignments below reach both save() and testConnection, and
  // values without an option stay as loaded.
  project::AppConfigDatabase& db = config.database();
  // The embedded store needs no login; a password left in the file would only be a secret
  // kept for nothing.
  if (options.embedded) {
    // --host cannot refill this further down, because the two options exclude each other at
    // parsing.
    db.host.clear();
    config.clearStoredPassword();
  }
  if (options.host) db.host = *options.host;
  if (options.port) db.port = *options.port;
  if (options.user) db.userName = *options.user;
  if (options.editor) config.editorCommand = *options.editor;
  if (options.passwordStdin) {
    std::string password;
    if (!readPassword(password)) throw commandError("config", "no password on stdin");
    db.password = password;
  }

  // With "test", changed values are tried without being saved.
  if (options.test->parsed()) return testConnection(config);
  // Also reported as "saved" in the JSON object, so a plain look at the settings gives false
  // there.
  const bool save = options.changesSomething();
  if (save) config.save();
  if (options.format == OutputFormat::Json) {
    printSettingsJson(config, save);
    return kExitOk;
  }
  if (save) std::cout << "Saved " << config.getConfigFileName() << "\n";
  printSettings(config);
  return kExitOk;
}

}  // namespace

void registerConfigCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("config", "Show or change the database connection settings");
  auto options = std::make_shared<ConfigOptions>();
  auto* host = cmd->add_option("--host", options->host, "MySQL/MariaDB server host");
  cmd->add_option("--port", options->port, "Server TCP port")->check(CLI::Range(project::AppConfig::kMinPort, project::AppConfig::kMaxPort));
  cmd->add_option("--user", options->user, "User name");
  cmd->add_flag("--password-stdin", options->passwordStdin, "Read the password from the first line of stdin");
  cmd->add_flag("--embedded", options->embedded, "Use the embedded store (clears the host)")->excludes(host);
  cmd->add_option("--editor", options->editor,
                  "Command that opens a source file, with {file} and {line} placeholders (\"\" for the program associated with PHP files)");
  addFormatOption(*cmd, options->format);
  cmd->footer("JSON: one object with configFile, saved, store (embedded or server), serverType, host, port, user, "
              "passwordSet, passwordFromEnvironment and editor; the password itself is never shown.");
  options->test = cmd->add_subcommand("test", "Open a separate connection with the settings and report the result");
  // The test subcommand has no callback of its own; this one runs for it as well, and runConfig
  // tells the cases apart.
  cmd->callback([options, &context] { context.exitCode = runConfig(*options, context); });
}

}  // namespace qm::cli
