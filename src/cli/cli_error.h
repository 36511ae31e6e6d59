#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_context.h"

namespace qm::cli {

// A failure of a command, as the user sees it: a first line, detail lines under it and the
// exit code it leaves. Commands throw it; main prints it once with printCliError.
class CliError : public std::runtime_error {
 public:
  // An empty message prints nothing: the command has said all there is (a declined prompt).
  explicit CliError(const std::string& message, std::vector<std::string> details = {}, int exitCode = kExitUsage)
      : std::runtime_error(message), details_(std::move(details)), exitCode_(exitCode) {}

  const std::vector<std::string>& details() const { return details_; }
  int exitCode() const { return exitCode_; }

 private:
  std::vector<std::string> details_;
  int exitCode_;
};

// "quillmark COMMAND: MESSAGE", the form of a command's own refusals.
CliError commandError(const std::string& command, const std::string& message, int exitCode = kExitUsage);

// The message, then each detail line.
void printCliError(const CliError& error, std::ostream& err);

}  // namespace qm::cli
