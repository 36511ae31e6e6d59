/*
 * Runs an import from the command line, for the import subcommand and for other callers of
 * runImportCommand. The order is fixed: open the project, connect, let prepareRun take the
 * snapshot's lock and settle its questions, execute with console progress and an interrupt flag,
 * then report. Failures leave as CliError at each stage, while a finished run returns an exit
 * code. Progress and diagnostics go to stderr and the report to reportOut, so the report can be
 * redirected by itself.
 */
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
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

constexpr const char* kImportStopped = "Import stopped";

// "Continue?" before a full import clears a valid snapshot; without a terminal only --yes
// answers it.
void confirmClearing(const ImportRequest& request) {
  if (request.yes) return;
  if (!::isatty(STDIN_FILENO))
    throw commandError(request.command,
                       "the snapshot is valid and a full import clears it (\"The active project data will be "
                       "cleared.\"); pass --yes to continue, or --update to update it");
  std::cerr << "Continue?\nThe active project data will be cleared. [y/N] " << std::flush;
  std::string answer;
  // At end of input the answer stays empty, which counts as no, like any reply other than "y" or
  // "yes" in either case.
  std::getline(std::cin, answer);
  answer = text::toLowerAscii(text::trim(answer));
  // The empty message prints nothing, but the exit code is still kExitUsage.
  if (answer != "y" && answer != "yes") throw CliError("");
}

// Asks the run's questions about the snapshot while holding its lock: a second run leaves it
// to the first.
void prepareRun(import::ImportRun& run, const ImportRequest& request) {
  bool locked = false;
  try {
    // Two kinds of failure are kept apart: an exception means locking itself went wrong and brings
    // its own text, while false means the lock is held elsewhere.
    locked = run.lockSnapshot();
  } catch (const std::exception& e) {
    throw CliError(kImportStopped, {e.what()});
  }
  if (!locked) throw CliError(kImportStopped, {db::SnapshotLock::kBusyMessage});
  std::string missing = run.missingVendorDirs();
  if (!missing.empty()) {
    std::vector<std::string> lines;
    for (auto line : text::splitLines(missing))
      if (!line.empty()) lines.emplace_back(line);
    throw CliError("Vendor dir(s)not found; edit in \"Project Options\"", lines);
  }
  bool clearsValidSnapshot = false;
  try {
    // An update skips the snapshot check altogether, so confirmClearing can be reached only by a
    // full import.
    clearsValidSnapshot = !request.options.isUpdate() && run.hasValidSnapshot();
  } catch (const std::exception& e) {
    throw CliError(kImportStopped, {e.what()});
  }
  if (clearsValidSnapshot) confirmClearing(request);
}

// A finished run's report for machines: what was read, the phases' times and the rows written.
std::string reportJson(const import::ImportResult& result) {
  // The time for building dependencies includes the directory totals and the node tree, which the
  // report lists separately. They are subtracted for that reason: 900 ms with 200 and 300 for
  // those two leaves 400.
  const import::ImportStats& s = result.stats;
  nlohmann::ordered_json out;
  out["result"] = "ready";
  // Tells what the run did, not what was asked: --update without a valid snapshot also ends in a
  // full import.
  out["full"] = result.wasFull;
  out["files"] = s.fileCount;
  out["errorFiles"] = s.errorFileCount;
  out["directories"] = s.dirCount;
  out["skippedEntries"] = s.skippedEntryCount;
  out["bytesRead"] = s.bytesRead;
  out["jobs"] = s.jobs;
  // The phases as --stats names them.
  out["timesMs"] = {{"findingFiles", s.timeInMsReadingFiles},
                    {"readingFiles", s.timeInMsImportFiles},
                    {"directoryTotals", s.timeInMsIndexes},
                    {"nodeTree", s.timeInMsNodeTree},
                    {"dependencies", s.timeInMsBuildingDpc - s.timeInMsIndexes - s.timeInMsNodeTree},
                    {"dependencyCounts", s.timeInMsCalculatingDpcCount},
                    {"total", s.totalTimeInMs}};
  // Tables without written rows are left out, so a reader must take a missing table as zero; with
  // none at all the object is empty.
  nlohmann::ordered_json rows = nlohmann::ordered_json::object();
  for (const auto& [table, n] : s.rowsWritten)
    if (n > 0) rows[table] = n;
  out["rowsWritten"] = std::move(rows);
  return out.dump(2) + "\n";
}

}  // namespace

int runImportCommand(const ImportRequest& request, const CliContext& context, import::ImportProject& project,
                     std::ostream& reportOut) {
  std::string message = import::openImportProject(request.dir, context.configFile, project);
  if (!message.empty()) {
    CliError error = commandError(request.command, message);
    // For a missing directory the usual order is reversed: the message is the first line and
    // "Import stopped" the detail under it.
    if (message.rfind("Project directory not found", 0) == 0) throw CliError(error.what(), {kImportStopped});
    throw error;
  }

  // Declared before the run that uses it, so it is destroyed after the run.
  db::DataBase db(project.dbConfig);
  if (!db.connect()) throw commandError(request.command, "Can't connect to server: " + db.lastConnectError());
  import::ImportRun run(project.settings, db);
  // Has to precede execute, since a full import clears the snapshot and the user must be able to
  // decline before that.
  prepareRun(run, request);

  import::ImportConsole console(std::cerr, ::isatty(STDERR_FILENO) != 0, request.quiet);
  import::ImportOptions options = request.options;
  // Attached to the local copy, because the request is const and may be used again by its caller.
  console.attach(options.events);
  import::ImportResult result;
  {
    // Lives only as long as this block, so the interrupt flag serves the import itself and not the
    // prompt before it or the reporting after it.
    ScopedInterruptStop interrupt;
    options.stop = &ScopedInterruptStop::flag();
    result = run.execute(options);
  }
  // Closes the progress display before statement errors and figures are written to the same
  // stream.
  console.finish();
  printStatementErrors(db, context);

  if (request.stats) std::cerr << import::ImportConsole::statsText(result.stats);
  // An interrupted run exits with 130 and any other failure with 2; the statement errors and
  // figures above are printed in both cases.
  if (!result.success) throw CliError(kImportStopped, result.stopLines(), result.stopped ? kExitInterrupted : kExitUsage);
  // JSON is written even with --quiet, which silences only the text report.
  if (request.format == OutputFormat::Json)
    reportOut << reportJson(result);
  else if (!request.quiet)
    reportOut << "Import ready\n" << text::replaceAll(result.report(), "\r\n", "\n") << "\n";
  // Whatever the run could not take is a finding, as a file it could not read is.
  return result.stats.errorFileCount > 0 || result.stats.skippedEntryCount > 0 ? kExitFindings : kExitOk;
}

void registerImportCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("import", "Create the snapshot of a project, or update it with --update");
  auto request = std::make_shared<ImportRequest>();
  auto update = std::make_shared<bool>(false);
  cmd->add_option("dir", request->dir, "Project directory (default: the current folder)");
  cmd->add_flag("--update", *update, "Read only new and changed files (a full import when there is no valid snapshot)");
  cmd->add_flag("-y,--yes", request->yes, "Answer \"Continue?\" with yes when a full import clears a valid snapshot");
  cmd->add_flag("-q,--quiet", request->quiet, "No progress or messages, and no report in text");
  cmd->add_flag("--stats", request->stats, "Print files/s, MB/s, rows per table and peak memory on stderr");
  cmd->add_option("-j,--jobs", request->options.jobs, "Parser threads (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  addFormatOption(*cmd, request->format);
  cmd->footer("JSON: one object on stdout after a finished run: result, full, files, errorFiles, directories, "
              "skippedEntries, bytesRead, jobs, timesMs (findingFiles, readingFiles, directoryTotals, "
              "nodeTree, dependencies, dependencyCounts, total) and rowsWritten per table. Progress and messages stay on stderr.");
  cmd->callback([request, update, &context] {
    // The mode is set here because the flag has its value only after parsing.
    request->options.mode = *update ? import::ImportMode::Update : import::ImportMode::Full;
    import::ImportProject project;
    // The opened project is not needed after the run and is dropped with this callback.
    context.exitCode = runImportCommand(*request, context, project);
  });
}

}  // namespace qm::cli
