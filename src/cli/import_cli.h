#pragma once

#include <iostream>
#include <string>

#include "cli/cli_context.h"

namespace qm::import {
struct ImportProject;
}

namespace qm::cli {

// Runs an import for the import and check commands: opens the project, imports, prints the
// messages and the report ("Import ready" and the figures, on `reportOut`). Returns the exit
// code; `project` receives the opened project.
int runImportCommand(const std::string& command, const std::string& dir, bool isUpdate, bool yes, bool quiet,
                     bool stats, int jobs, const CliContext& context, import::ImportProject& project,
                     std::ostream& reportOut = std::cout);

// Prints the summary of an opened project's snapshot (and writes the page when `html` is
// set). Returns the exit code.
int printSummary(const import::ImportProject& project, const std::string& format, const std::string& html);

}  // namespace qm::cli
