/*
 * Validates a project's snapshot and reports the findings. runValidateCommand updates the snapshot
 * first when asked, opens the project, lets validateOpenedProject fill a ValidationReport, then
 * filters the findings, writes the report and derives the exit code from them.
 * validateOpenedProject is the reusable core: it holds the snapshot lock for the whole run and
 * turns other exceptions into command errors. Progress and notices go to stderr, so that stdout
 * carries nothing but the report.
 */
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/import_cli.h"
#include "cli/interrupt_stop.h"
#include "cli/validation_cli.h"
#include "db/data_base.h"
#include "db/snapshot_lock.h"
#include "import/import_project.h"
#include "import/import_run.h"
#include "qm_version.h"
#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"
#include "rules/rule_help.h"
#include "store/code_db_data.h"
#include "support/file_helper.h"
#include "support/text.h"
#include "validation/report_writer.h"
#include "validation/validation_console.h"

namespace qm::cli {

namespace {

constexpr const char* kOutOfSync =
    "In the validated snapshot are errors found for files that are deleted / changed in the project code. Recreate "
    "or update the snapshot";

// The one place where a validation opens the project's snapshot: connects, and refuses a
// snapshot that is missing, not completed or written by another program version. Returns ""
// or the message.
std::string openSnapshotForValidation(db::DataBase& db, store::CodeDbData& codeData) {
  if (!db.connect()) return "Can't connect to server: " + db.lastConnectError();
  // The order decides the message: a project that was never imported must get this one, not the
  // one about an unfinished or foreign snapshot.
  if (!codeData.hasDatabase())
    return "No snapshot found; run \"quillmark import\" first, or pass --update";
  if (!codeData.hasValidDatabase())
    return "The snapshot is not completed or was made by another program version; run \"quillmark import\", or "
           "pass --update";
  return {};
}

// Row ids can have gaps, so the loop runs to rowLimit and tests each id with rowExists before it
// reads the row. The field indexes are looked up once, ahead of the loop. The list follows row
// order.
std::vector<std::string> snapshotFiles(store::CodeDbData& codeData) {
  store::DataSetBase& files = codeData.getDataSet("DataSetFile", true);
  const int name = files.fieldIndex("name");
  const int vendor = files.fieldIndex("is_vendor");
  std::vector<std::string> list;
  for (RowId row = 0; row < files.rowLimit(); ++row)
    if (files.rowExists(row) && !files.booleanAt(row, vendor)) list.emplace_back(files.textAt(row, name));
  return list;
}

}  // namespace

void validateOpenedProject(const std::string& command, OpenedProject& opened,
                          const validation::ValidationRunOptions& options, bool quiet, ValidationReport& report,
                          const std::function<void(rules::DataSetValidationResult&)>& withResults) {
  project::AppProject& project = opened.project();
  db::DataBase db(opened.dbConfig);
  store::SnapshotProjectInfo info;
  // The name, extensions and program version describe the snapshot this program expects; codeData
  // gets them before its validity checks are asked.
  info.dataBaseName = opened.dbConfig.dataBaseName;
  info.fileExtensions = import::importExtensions(project.phpExtensions);
  info.programVersion = kProgramVersion;
  store::CodeDbData codeData(db, info);
  try {
    // The run reads the snapshot and checks its files against it: never while an import
    // changes it.
    db::SnapshotLock lock(opened.dbConfig);
    if (!lock.tryLock(db::SnapshotLock::kReaderWait)) throw commandError(command, db::SnapshotLock::kBusyMessage);
    std::string message = openSnapshotForValidation(db, codeData);
    if (!message.empty()) throw commandError(command, message);
    // The run's results land here and are read after execute by findings and by withResults, so
    // the table must outlive both.
    rules::DataSetValidationResult results;
    validation::ValidationRun run(codeData, project, results);
    // Progress goes to stderr; isatty tells the console whether a terminal is there or the stream
    // is redirected to a file or pipe.
    validation::ValidationConsole console(std::cerr, ::isatty(STDERR_FILENO) != 0, quiet);
    console.attach(run.events);
    {
      // The inner block limits the interrupt handling to execute: it ends before the outcome is
      // looked at and before the results are read.
      ScopedInterruptStop interrupt;
      report.outcome = run.execute(options, ScopedInterruptStop::flag());
    }
    // Finishing comes before the status tests, so the console is also closed when definition
    // errors or a stop make the function throw.
    console.finish();
    // Each definition error becomes an indented line of its path and message under the heading. No
    // findings are collected in this case.
    if (report.outcome.status == validation::ValidationStatus::DefinitionErrors) {
      std::vector<std::string> lines{"The node config contains errors"};
      for (const auto& e : report.outcome.definitionErrors) lines.push_back("  " + e.path + ": " + e.message);
      throw CliError("Can't execute validation", lines);
    }
    if (report.outcome.status == validation::ValidationStatus::Stopped)
      throw CliError("Validation stopped", {}, kExitInterrupted);
    report.findings = validation::ValidationRun::findings(results);
    report.checkedFiles = snapshotFiles(codeData);
    // An empty std::function tests as false, so the default argument skips the call. The results
    // and the lock go when this block ends, so the callee must not keep a reference.
    if (withResults) withResults(results);
  } catch (const CliError&) {
    // This handler must stay ahead of the general one: a CliError carries its own detail lines and
    // exit code, which wrapping it in a new command error would lose.
    throw;
  } catch (const std::exception& e) {
    throw commandError(command, e.what());
  }
}

// Returns kExitFindings when at least one finding is not ignored, else kExitOk; refusals and write
// failures are thrown.
int runValidateCommand(const std::string& command, const ValidateOptions& options, const CliContext& context) {
  if (options.update) {
    ImportRequest request;
    request.command = command;
    request.dir = options.dir;
    request.options = options.import;
    // The mode is forced to Update whatever the caller left in the import options; the other
    // import settings pass through.
    request.options.mode = import::ImportMode::Update;
    request.quiet = options.quiet;
    import::ImportProject importProject;
    // Files the import could not take are reported with the validation's results.
    runImportCommand(request, context, importProject, std::cerr);
  }
  // The project is opened anew after the update instead of reusing importProject, which ends with
  // the block above.
  OpenedProject opened;
  openProjectFiles(command, options.dir, context, opened);
  validation::ValidationRunOptions runOptions;
  // Neither flag means both; either one alone narrows the run to it.
  runOptions.validateCode = options.code || !options.structure;
  // With --code alone this gives false || false, so structure is skipped, while the line above
  // gives true. With both flags or none, both are true.
  runOptions.validateStructure = options.structure || !options.code;
  // The tables are read on a few connections at once; more than four gain little.
  runOptions.loadConnections = std::min(4, import::usableCoreCount());
  ValidationReport report;
  validateOpenedProject(command, opened, runOptions, options.quiet, report);

  validation::ReportContext reportContext;
  // The context keeps only a pointer to this local, so it has to live until writeReport has
  // returned.
  rules::CodeRuleSpec spec;
  reportContext.spec = &spec;
  reportContext.toolVersion = kProgramVersion;
  reportContext.checkedFiles = report.checkedFiles;
  // Rules of one name share a help text, whatever their set.
  reportContext.helpText = [](const std::string&, const std::string& ruleName) {
    // A rule without help yields an empty text instead of a lookup for a name that has none.
    return rules::hasRuleHelp(ruleName) ? rules::ruleHelpText(ruleName) : std::string();
  };
  std::vector<validation::ValidationFinding> shown;
  // Ignored findings never count as open, shown or not. With 5 findings, 2 of them ignored, open
  // is 3 either way; --include-ignored only changes shown from 3 to 5 and the hidden count from 2
  // to 0. The exit code therefore does not depend on that flag.
  int open = 0;
  for (auto& f : report.findings) {
    if (!f.isIgnored) ++open;
    if (f.isIgnored && !options.includeIgnored)
      ++reportContext.hiddenIgnoredCount;
    else
      shown.push_back(f);
  }
  std::ostringstream out;
  // The parse result is dereferenced without a test. The IsMember check on --format guarantees a
  // known name for this command; any other caller that fills ValidateOptions has to do the same.
  // The report is built in memory first, so an exception while building it leaves the output file
  // untouched.
  validation::writeReport(*validation::parseReportFormat(options.format), shown, reportContext, out);
  if (options.output.empty()) {
    std::cout << out.str() << std::flush;
  } else {
    std::string error = KxFileHelper::strToFile(out.str(), options.output);
    if (!error.empty()) throw commandError(command, error + " (" + options.output + ")");
  }
  // This is a notice only: it changes neither the report nor the exit code.
  if (report.outcome.isSnapshotOutOfSync && !options.quiet) std::cerr << kOutOfSync << "\n";
  return open > 0 ? kExitFindings : kExitOk;
}

void registerValidateCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("validate", "Validate the snapshot of a project against its code rules and structure");
  auto options = std::make_shared<ValidateOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_flag("--code", options->code, "Validate the code rules (without --structure: only them)");
  cmd->add_flag("--structure", options->structure, "Validate the node structure (without --code: only it)");
  // The help text and the check take their names from the same function, so they can't drift apart
  // when a format is added.
  cmd->add_option("--format", options->format, "Report format: " + text::join(validation::reportFormatNames(), ", "))
      ->check(CLI::IsMember(validation::reportFormatNames()));
  cmd->add_option("-o,--output", options->output, "Write the report to FILE instead of stdout");
  cmd->add_flag("--include-ignored", options->includeIgnored, "Also list ignored results (marked as such)");
  cmd->add_flag("--update", options->update, "Update the snapshot first (creating it when there is none)");
  cmd->add_flag("-q,--quiet", options->quiet, "No progress bars or notices on stderr");
  // NonNegativeNumber lets 0 through as well as positive counts. The value only matters together
  // with --update.
  cmd->add_option("-j,--jobs", options->import.jobs, "Parser threads of --update (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  cmd->callback([options, &context] { context.exitCode = runValidateCommand("validate", *options, context); });
}

}  // namespace qm::cli
