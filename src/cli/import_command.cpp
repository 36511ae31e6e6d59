#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

// Not built yet: the command exists so --help lists it, and it says so when run.
void registerImportCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("import", "Create or update the snapshot of a project");
  cmd->allow_extras();
  cmd->callback([&context] {
    std::cerr << "quillmark import: not available in this build yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
