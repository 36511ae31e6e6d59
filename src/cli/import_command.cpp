#include <unistd.h>

#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/import_cli.h"
#include "cli/interrupt_stop.h"
#include "db/data_base.h"
#include "db/snapshot_lock.h"
#include "import/import_console.h"
#include "import/import_project.h"
#include "import/import_run.h"
#include "support/text.h"

namespace qm::cli {

namespace {

struct ImportOptions {
  std::string dir = ".";
  bool update = false;
  bool yes = false;
  bool quiet = false;
  bool stats = false;
  int jobs = 0;
};

bool askContinue(const ImportOptions& options) {
  if (options.yes) return true;
  if (!::isatty(STDIN_FILENO)) {
    std::cerr << "quillmark: the snapshot is valid and a full import clears it (\"The active project data will be "
                 "cleared.\"); pass --yes to continue, or --update to update it\n";
    return false;
  }
  std::cerr << "Continue?\nThe active project data will be cleared. [y/N] " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  answer = text::toLowerAscii(text::trim(answer));
  return answer == "y" || answer == "yes";
}

}  // namespace

int runImportCommand(const std::string& command, const std::string& dir, bool isUpdate, bool yes, bool quiet,
                     bool stats, int jobs, const CliContext& context, import::ImportProject& project,
                     std::ostream& reportOut) {
  std::string message = import::openImportProject(dir, context.configFile, project);
  if (!message.empty()) {
    std::cerr << "quillmark " << command << ": " << message << "\n";
    if (message.rfind("Project directory not found", 0) == 0) std::cerr << "Import stopped\n";
    return kExitUsage;
  }
  project.settings.jobs = jobs;

  db::DataBase db(project.dbConfig);
  if (!db.connect()) {
    std::cerr << "quillmark " << command << ": Can't connect to server: " << db.lastConnectError() << "\n";
    return kExitUsage;
  }
  import::ImportRun run(project.settings, db);
  // Before anything looks at the snapshot: a second run leaves it to the first.
  try {
    if (!run.lockSnapshot()) {
      std::cerr << "Import stopped\n" << db::SnapshotLock::kBusyMessage << "\n";
      return kExitUsage;
    }
  } catch (const std::exception& e) {
    std::cerr << "Import stopped\n" << e.what() << "\n";
    return kExitUsage;
  }
  std::string missing = run.missingVendorDirs();
  if (!missing.empty()) {
    std::cerr << "Vendor dir(s)not found; edit in \"Project Options\"\n" << text::replaceAll(missing, "\r\n", "\n");
    return kExitUsage;
  }
  try {
    if (!isUpdate && run.hasValidSnapshot()) {
      ImportOptions options;
      options.yes = yes;
      if (!askContinue(options)) return kExitUsage;
    }
  } catch (const std::exception& e) {
    std::cerr << "Import stopped\n" << e.what() << "\n";
    return kExitUsage;
  }

  import::ImportConsole console(std::cerr, ::isatty(STDERR_FILENO) != 0, quiet);
  console.attach(run.events);
  import::ImportResult result;
  {
    ScopedInterruptStop interrupt;
    result = run.execute(isUpdate, ScopedInterruptStop::flag());
  }
  console.finish();
  printStatementErrors(db, context);

  if (stats) std::cerr << import::ImportConsole::statsText(result.stats);
  if (!result.success) {
    std::cerr << "Import stopped\n";
    for (const auto& line : result.stopLines()) std::cerr << line << "\n";
    return result.stopped ? kExitInterrupted : kExitUsage;
  }
  if (!quiet) reportOut << "Import ready\n" << text::replaceAll(result.report(), "\r\n", "\n") << "\n";
  // Whatever the run could not take is a finding, as a file it could not read is.
  return result.stats.errorFileCount > 0 || result.stats.skippedEntryCount > 0 ? kExitFindings : kExitOk;
}

void registerImportCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("import", "Create the snapshot of a project, or update it with --update");
  auto options = std::make_shared<ImportOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_flag("--update", options->update, "Read only new and changed files (a full import when there is no valid snapshot)");
  cmd->add_flag("-y,--yes", options->yes, "Answer \"Continue?\" with yes when a full import clears a valid snapshot");
  cmd->add_flag("-q,--quiet", options->quiet, "No progress, messages or report");
  cmd->add_flag("--stats", options->stats, "Print files/s, MB/s, rows per table and peak memory on stderr");
  cmd->add_option("-j,--jobs", options->jobs, "Parser threads (default: one per core)")->check(CLI::NonNegativeNumber);
  cmd->callback([options, &context] {
    import::ImportProject project;
    context.exitCode = runImportCommand("import", options->dir, options->update, options->yes, options->quiet,
                                        options->stats, options->jobs, context, project);
  });
}

}  // namespace qm::cli
