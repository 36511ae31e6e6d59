/*
 * Starts the desktop program in place of the command line process. The callback passes the parsed
 * directory and screenshot folder to startGui, which builds the argument list and calls execv, so
 * control comes back only on failure and then as a CliError.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_error.h"

namespace qm::cli {

namespace {

constexpr const char* kGuiProgram = "quillmark-gui";

// The desktop program lies beside this one, in the build tree as when installed.
std::filesystem::path guiProgramPath() {
  std::error_code ec;
  // On Linux this link names the running executable; if it cannot be read, the bare program name
  // is used.
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return kGuiProgram;
  return self.parent_path() / kGuiProgram;
}

// Replaces this process by the desktop program, handing over an argument list (no shell).
int startGui(const std::string& dir, const std::string& screenshotDir, const CliContext& context) {
  auto program = guiProgramPath();
  std::vector<std::string> args{program.string()};
  if (!context.configFile.empty()) {
    args.emplace_back("--config");
    args.push_back(context.configFile);
  }
  if (!screenshotDir.empty()) {
    args.emplace_back("--screenshot");
    args.push_back(screenshotDir);
  }
  if (!dir.empty()) {
    // Ends the options, so a directory name starting with "-" is still taken as a directory.
    args.emplace_back("--");
    args.push_back(dir);
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or grow from here on.
  for (auto& a : args) argv.push_back(a.data());
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed, since a successful call does not return.
  throw CliError("quillmark gui: cannot start " + program.string() + ": " + std::strerror(errno),
                 {"Build it with ./quillmark gui, or configure with -DQM_BUILD_GUI=ON"});
}

}  // namespace

void registerGuiCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("gui", "Start the desktop program, opening DIR as a project when given");
  auto dir = std::make_shared<std::string>();
  auto screenshotDir = std::make_shared<std::string>();
  cmd->add_option("dir", *dir, "Project directory to open");
  cmd->add_option("--screenshot", *screenshotDir,
                  "Import DIR with settings of its own, write PNGs of the main screens into FOLDER and quit")
      ->type_name("FOLDER");
  cmd->callback([dir, screenshotDir, &context] { context.exitCode = startGui(*dir, *screenshotDir, context); });
}

}  // namespace qm::cli
