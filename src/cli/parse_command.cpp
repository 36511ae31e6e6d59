#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

// Not built yet: the command exists so --help lists it, and it says so when run.
void registerParseCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("parse", "Print the code structure of one PHP file");
  cmd->allow_extras();
  cmd->callback([&context] {
    std::cerr << "quillmark parse: not available in this build yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
