#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "cli/cli_context.h"
#include "qm_version.h"

int main(int argc, char** argv) {
  using namespace qm::cli;
  CLI::App app{"Quillmark inspects and polices PHP code bases.", "quillmark"};
  app.set_version_flag("--version", std::string("quillmark ") + qm::kProgramVersion);
  app.require_subcommand(1);
  app.fallthrough();

  CliContext context;
  app.add_option("--config", context.configFile, "Settings file to use instead of config.ini");
  app.add_flag("--verbose", context.verbose, "Print diagnostics on stderr");

  // The commands, in the order --help lists them.
  registerInitCommand(app, context);
  registerConfigCommand(app, context);
  registerImportCommand(app, context);
  registerCheckCommand(app, context);
  registerValidateCommand(app, context);
  registerIgnoreCommand(app, context);
  registerRulesCommand(app, context);
  registerStructureCommand(app, context);
  registerSummaryCommand(app, context);
  registerTokensCommand(app, context);
  registerParseCommand(app, context);
  registerGuiCommand(app, context);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "quillmark: " << e.what() << "\n";
    return kExitUsage;
  }
  return context.exitCode;
}
