#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/project_cli.h"
#include "import/import_options.h"
#include "validation/validation_finding.h"
#include "validation/validation_run.h"

namespace qm::rules {
class DataSetValidationResult;
}

namespace qm::cli {

// The options of validate (and of check, which always updates).
struct ValidateOptions {
  std::string dir = ".";
  bool code = false;       // --code: code rules only
  bool structure = false;  // --structure: structure only (neither flag: both)
  std::string format = "text";
  std::string output;
  bool includeIgnored = false;
  bool update = false;            // update the snapshot first
  import::ImportOptions import;  // the update's jobs
  bool quiet = false;
};

// What one validation of a project gave: every result (ignored ones marked) in report
// order, the run's outcome, and the files of the snapshot outside vendor code.
struct ValidationReport {
  std::vector<validation::ValidationFinding> findings;
  validation::ValidationOutcome outcome;
  std::vector<std::string> checkedFiles;
};

// Opens the snapshot of the opened project and runs one validation, filling the report.
// Throws CliError for the refusals ("Can't execute validation", no valid snapshot, a snapshot
// that cannot be read) and a stopped run. `withResults`, when given, sees the run's result
// table before it goes.
void validateOpenedProject(const std::string& command, OpenedProject& opened,
                          const validation::ValidationRunOptions& options, bool quiet, ValidationReport& report,
                          const std::function<void(rules::DataSetValidationResult&)>& withResults = {});

// The whole validate command (also check): update when asked, validate, write the report.
int runValidateCommand(const std::string& command, const ValidateOptions& options, const CliContext& context);

}  // namespace qm::cli
