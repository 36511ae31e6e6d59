/*
 * Adds the check subcommand, which chains project creation, a snapshot update and validation. The
 * option values live in a shared ValidateOptions captured by the callback, because they must
 * outlast the registering function and are filled in only at parsing. The callback settles the
 * directory, creates a project where there is none, and then hands over to runValidateCommand,
 * whose result becomes the exit code.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/validation_cli.h"
#include "project/app_project.h"
#include "support/text.h"
#include "validation/report_writer.h"

namespace qm::cli {

namespace {

// Makes Dir a project with the defaults, as "init --yes" does. Returns "" or the message.
std::string createDefaultProject(const std::string& dir, const CliContext& context) {
  std::error_code ec;
  // The error_code overload returns false on a failed lookup instead of throwing, so such a path
  // ends in this message too.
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
  auto* cmd = app.add_subcommand("check",
                                 "Update the snapshot of DIR (creating the project and the snapshot when needed), "
                                 "validate it and print the results");
  auto options = std::make_shared<ValidateOptions>();
  // Set here and not offered as a flag, so a check run asks for the update without the user naming
  // it.
  options->update = true;
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_option("--format", options->format, "Report format: " + text::join(validation::reportFormatNames(), ", "))
      ->check(CLI::IsMember(validation::reportFormatNames()));
  cmd->add_option("-o,--output", options->output, "Write the report to FILE instead of stdout");
  cmd->add_flag("--include-ignored", options->includeIgnored, "Also list ignored results (marked as such)");
  cmd->add_flag("-q,--quiet", options->quiet, "No progress, messages or import report on stderr");
  cmd->add_option("-j,--jobs", options->import.jobs, "Parser threads (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  cmd->callback([options, &context] {
    // Comes first so that the project test, the creation and the validation all work on the same
    // path.
    options->dir = project::canonicalProjectDir(options->dir);
    if (!project::AppProject::isProjectDir(options->dir)) {
      std::string message = createDefaultProject(options->dir, context);
      if (!message.empty()) throw commandError("check", message);
    }
    context.exitCode = runValidateCommand("check", *options, context);
  });
}

}  // namespace qm::cli
