#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/import_cli.h"
#include "import/import_project.h"
#include "project/app_project.h"

namespace qm::cli {

namespace {

struct CheckOptions {
  std::string dir = ".";
  bool quiet = false;
  bool stats = false;
  int jobs = 0;
  std::string format = "text";
};

// Makes Dir a project with the defaults, as "init --yes" does. Returns "" or the message.
std::string createDefaultProject(const std::string& dir, const CliContext& context) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return "Project directory not found: " + dir;
  std::string created;
  std::string message = createProject(dir, context, created);
  if (message.empty())
    std::cerr << "Created a project with the default settings in "
              << (std::filesystem::path(dir) / project::AppProject::kStorageFolder).string() << "\n";
  return message;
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
      std::string message = createDefaultProject(dir, context);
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
