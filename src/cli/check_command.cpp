#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

// Not built yet: the command exists so --help lists it, and it says so when run.
void registerCheckCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("check", "Update the snapshot and report on it: the main job");
  cmd->allow_extras();
  cmd->callback([&context] {
    std::cerr << "quillmark check: not available in this build yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
