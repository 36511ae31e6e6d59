#pragma once

#include <iostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/output_format.h"
#include "import/import_options.h"

namespace qm::import {
struct ImportProject;
}

namespace qm::cli {

// What the import and check commands ask: the project, the run's options (mode and jobs; the
// command adds the stop flag of Ctrl+C and the console's progress) and how it is shown.
struct ImportRequest {
  std::string command = "import";  // names the command in its messages
  std::string dir = ".";
  import::ImportOptions options;
  bool yes = false;    // answer "Continue?" with yes when a full import clears a valid snapshot
  bool quiet = false;  // no progress or messages, and no report in text
  bool stats = false;  // the --stats figures on stderr
  OutputFormat format = OutputFormat::Text;  // json: the report as one object on `reportOut`
};

// Runs an import for the import and check commands: opens the project, imports, prints the
// messages and the report ("Import ready" and the figures, or the JSON object, on `reportOut`). Returns kExitOk,
// or kExitFindings when files could not be taken; throws CliError when the run could not
// start or did not finish. `project` receives the opened project.
int runImportCommand(const ImportRequest& request, const CliContext& context, import::ImportProject& project,
                     std::ostream& reportOut = std::cout);

}  // namespace qm::cli
