#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "db/data_base.h"
#include "project/app_data.h"
#include "rules/code_rule_store_xml.h"

namespace qm::cli {

namespace {

constexpr const char* kDriveRootMessage = "Selected dir is a drive root; choose a folder below it";

struct InitOptions {
  std::string dir = ".";
  bool yes = false;
};

// The Windows read-only attribute has no exact twin: a folder counts as read-only when we
// may not write to it or nobody has write permission on it.
bool isReadOnlyDir(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return true;
  return ::access(dir.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0;
}

// Asks on the terminal; anything but y or yes is no.
bool confirm(const std::string& question, const std::string& info) {
  std::cerr << info << "\n" << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

// Writes .code with project.xml, the rule configuration and the structure, in the order a new
// project is made: the project file, the rule configuration (a fresh run holds no rules yet,
// so every rule at its default), then the structure with just its root. On failure the
// half-made .code folder is removed again, so the user can simply retry.
std::string createProjectFiles(project::AppProject& project) {
  std::string message;
  std::string fileName = project.getProjectFileName();
  try {
    message = project.saveProject();
    if (message.empty()) {
      fileName = project.getValidationConfigFileName();
      message = project.loadValidationConfig();
    }
    if (message.empty()) {
      if (project.dataSetValidationRule().isEmpty()) rules::loadDefaultCodeRules(project.dataSetValidationRule());
      message = project.saveValidationConfig();
    }
    if (message.empty()) {
      fileName = project.getStructureFileName();
      project.dataSetNodeDef().createRoot();
      project.dataSetNodeParam().emptyDataSet();
      message = project.saveStructure();
    }
    if (!message.empty()) message += " (" + fileName + ")";
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (!message.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(project.getStorageDir(), ec);
  }
  return message;
}

int runInit(const InitOptions& options, const CliContext& context) {
  auto fail = [](const std::string& message) { return commandError("init", message); };
  const std::string dir = project::canonicalProjectDir(options.dir);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) throw fail("Project directory not found: " + dir);
  if (project::isDriveRoot(dir)) throw fail(kDriveRootMessage);
  // Anything named .code counts: the cleanup after a failed start must never remove what
  // the user had there.
  const std::filesystem::path storage = std::filesystem::path(dir) / project::AppProject::kStorageFolder;
  if (std::filesystem::exists(std::filesystem::symlink_status(storage, ec))) {
    throw fail("Selected dir is already a project root, remove '.code' to start again");
  }
  if (!options.yes) {
    if (!::isatty(STDIN_FILENO)) {
      throw fail("no terminal to answer \"Create project?\": run with --yes to create the project in \"" + dir +
                  "\"");
    }
    if (!confirm("Create project?", "Create project with root dir \"" + dir + "\"")) throw fail("not created");
  }

  std::string created;
  const std::string message = createProject(dir, context, created);
  if (!message.empty()) throw fail(message);
  std::cout << created << "\n";
  return kExitOk;
}

}  // namespace

std::string createProject(const std::string& dir, const CliContext& context, std::string& created) {
  project::AppData app(context.configFile);
  app.config().load();
  project::AppProject& project = app.project();
  project.setDir(dir);
  if (project::isDriveRoot(project.dir())) return kDriveRootMessage;
  if (isReadOnlyDir(dir)) return "Selected dir is readonly";

  db::DataBase connection(app.dataBaseConfig());
  if (!connection.connect()) {
    std::string message = "Can't connect to server";
    if (!connection.lastConnectError().empty()) message += "\n  " + connection.lastConnectError();
    return message;
  }
  connection.disconnect();

  std::string message = createProjectFiles(project);
  if (!message.empty()) return message;
  created = "Created project in " + project.getStorageDir() + " (database " + project.dataBaseName() + ", " +
            (app.config().database().host.empty() ? "embedded store" : "MySQL server " + app.config().database().host) +
            ")";
  return {};
}

void registerInitCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("init", "Create a project in DIR (default: the current folder)");
  auto options = std::make_shared<InitOptions>();
  cmd->add_option("dir", options->dir, "Project root directory (default: the current folder)");
  cmd->add_flag("-y,--yes", options->yes, "Answer yes to \"Create project?\"");
  cmd->callback([options, &context] { context.exitCode = runInit(*options, context); });
}

}  // namespace qm::cli
