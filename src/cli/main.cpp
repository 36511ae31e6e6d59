/*
 * Entry point of the command line: builds a CLI11 app, lets the register functions attach their
 * subcommands, then parses. The chosen command runs inside app.parse through its callback, which
 * leaves its result in the shared CliContext or throws. The catch blocks turn exceptions into a
 * message and an exit code.
 */
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "qm_version.h"

namespace {

// The command that ran, with its subcommands ("rules set"), for a message that names it.
std::string commandPath(const CLI::App& app) {
  // Follows the first parsed subcommand at each level, joining the names with spaces; the path
  // stays empty when parsing reached no command.
  std::string path;
  for (const CLI::App* command = &app; !command->get_subcommands().empty();) {
    command = command->get_subcommands().front();
    path += (path.empty() ? "" : " ") + command->get_name();
  }
  return path;
}

}  // namespace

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
    // CLI11 reports --help and --version as parse errors too, with exit code 0; its other codes
    // collapse into kExitUsage.
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  } catch (const CliError& e) {
    printCliError(e, std::cerr);
    return e.exitCode();
  } catch (const std::exception& e) {
    std::string command = commandPath(app);
    printCliError(command.empty() ? CliError(std::string("quillmark: ") + e.what()) : commandError(command, e.what()),
                  std::cerr);
    return kExitUsage;
  }
  return context.exitCode;
}
