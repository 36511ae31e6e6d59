#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace qm::db {
class DataBase;
}

namespace qm::cli {

// Exit codes of the command line, in the conventions of git-style tools.
enum ExitCode : int {
  kExitOk = 0,
  kExitFindings = 1,  // validation found results, or a file could not be parsed
  kExitUsage = 2,     // usage or setup errors
  kExitInterrupted = 130,
};

// Options shared by every command, and the exit code the chosen command leaves.
struct CliContext {
  std::string configFile;  // --config FILE: overrides where config.ini is looked for
  bool verbose = false;    // --verbose: diagnostics such as swallowed statement errors
  int exitCode = kExitOk;
};

// Makes the existing folder Dir a project with the defaults, after the checks that follow the
// confirmation of "init": read-only folder, connection. Returns "" and the line to show in
// Created, or the message.
std::string createProject(const std::string& dir, const CliContext& context, std::string& created);

// With --verbose: the statement errors the connection swallowed, on stderr.
void printStatementErrors(const db::DataBase& db, const CliContext& context);

// Each command adds its subcommand to the application; the list lives in main.cpp.
void registerInitCommand(CLI::App& app, CliContext& context);
void registerConfigCommand(CLI::App& app, CliContext& context);
void registerImportCommand(CLI::App& app, CliContext& context);
void registerCheckCommand(CLI::App& app, CliContext& context);
void registerValidateCommand(CLI::App& app, CliContext& context);
void registerIgnoreCommand(CLI::App& app, CliContext& context);
void registerRulesCommand(CLI::App& app, CliContext& context);
void registerStructureCommand(CLI::App& app, CliContext& context);
void registerSummaryCommand(CLI::App& app, CliContext& context);
void registerTokensCommand(CLI::App& app, CliContext& context);
void registerParseCommand(CLI::App& app, CliContext& context);
void registerGuiCommand(CLI::App& app, CliContext& context);

}  // namespace qm::cli
