#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

// Not built yet: the command exists so --help lists it, and it says so when run.
void registerSummaryCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("summary", "Print the summary of a project's snapshot");
  cmd->allow_extras();
  cmd->callback([&context] {
    std::cerr << "quillmark summary: not available in this build yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
