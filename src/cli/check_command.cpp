#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/import_cli.h"
#include "db/data_base.h"
#include "import/import_project.h"
#include "project/app_data.h"
#include "project/app_project.h"
#include "rules/code_rule_store_xml.h"
#include "structure/structure_xml.h"

namespace qm::cli {

namespace {

struct CheckOptions {
  std::string dir = ".";
  bool quiet = false;
  bool stats = false;
  int jobs = 0;
  std::string format = "text";
};

// Makes Dir a project with the defaults, as "init --yes" does: the same checks, then
// project.xml, the default coderules.xml and an empty structure.xml. Returns "" or the
// message; a half-made .code folder is removed again.
std::string createDefaultProject(const std::string& dir, const std::string& configFile) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Project directory not found: " + dir;
  project::AppData app(configFile);
  app.config().load();
  project::AppProject& project = app.project();
  project.setDir(dir);
  if (::access(dir.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) return "Selected dir is readonly";
  db::DataBase connection(app.dataBaseConfig());
  if (!connection.connect()) return "Can't connect to server: " + connection.lastConnectError();
  connection.disconnect();

  std::string message;
  try {
    message = project.saveProject();
    if (message.empty()) rules::writeDefaultCodeRules(project.getValidationConfigFileName(), message);
    if (message.empty()) structure::writeEmptyStructureXml(project.getStructureFileName(), message);
  } catch (const std::exception& e) {
    message = e.what();
  }
  if (!message.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(project.getStorageDir(), ec);
    return message;
  }
  std::cerr << "Created a project with the default settings in " << project.getStorageDir() << "\n";
  return {};
}

}  // namespace

void registerCheckCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand(
      "check", "Update the snapshot of DIR (creating the project and the snapshot when needed) and print its summary");
  auto options = std::make_shared<CheckOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_flag("-q,--quiet", options->quiet, "No progress, messages or report");
  cmd->add_flag("--stats", options->stats, "Print files/s, MB/s, rows per table and peak memory on stderr");
  cmd->add_option("-j,--jobs", options->jobs, "Parser threads (default: one per core)")->check(CLI::NonNegativeNumber);
  cmd->add_option("--format", options->format, "Summary format: text or json")->check(CLI::IsMember({"text", "json"}));
  cmd->callback([options, &context] {
    std::string dir = project::canonicalProjectDir(options->dir);
    if (!project::AppProject::isProjectDir(dir)) {
      std::string message = createDefaultProject(dir, context.configFile);
      if (!message.empty()) {
        std::cerr << "quillmark check: " << message << "\n";
        context.exitCode = kExitUsage;
        return;
      }
    }
    import::ImportProject project;
    int code = runImportCommand("check", dir, true, false, options->quiet, options->stats, options->jobs, context,
                                project);
    if (code != kExitOk && code != kExitFindings) {
      context.exitCode = code;
      return;
    }
    int summary = printSummary(project, options->format, {});
    context.exitCode = summary != kExitOk ? summary : code;
  });
}

}  // namespace qm::cli
