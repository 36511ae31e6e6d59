#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

// Not built yet: the command exists so --help lists it, and it says so when run.
void registerInitCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("init", "Create a project in DIR (default: the current folder)");
  cmd->allow_extras();
  cmd->callback([&context] {
    std::cerr << "quillmark init: not available in this build yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
