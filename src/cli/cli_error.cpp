/*
 * Builds the failures commands throw and prints them; an empty message gives no blank line, while
 * detail lines still follow it.
 */
#include "cli/cli_error.h"

namespace qm::cli {

CliError commandError(const std::string& command, const std::string& message, int exitCode) {
  return CliError("quillmark " + command + ": " + message, {}, exitCode);
}

void printCliError(const CliError& error, std::ostream& err) {
  std::string message = error.what();
  if (!message.empty()) err << message << "\n";
  for (const auto& line : error.details()) err << line << "\n";
  err << std::flush;
}

}  // namespace qm::cli
