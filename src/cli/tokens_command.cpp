#include <iostream>

#include "cli/cli_context.h"

namespace qm::cli {

void registerTokensCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("tokens", "Print the token list of one PHP file");
  auto file = std::make_shared<std::string>();
  cmd->add_option("FILE", *file, "PHP file")->required();
  cmd->callback([&context, file] {
    std::cerr << "quillmark tokens: the tokenizer is not built yet\n";
    context.exitCode = kExitUsage;
  });
}

}  // namespace qm::cli
