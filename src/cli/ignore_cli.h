#pragma once

#include <string>

#include "cli/cli_context.h"

namespace qm::cli {

// A file as given on the command line, in the form results carry it: relative to the
// project root with a leading "/" ("src/A.php", "./src/A.php" and the absolute path inside
// the project all give "/src/A.php"; "src/Shop/" gives "/src/Shop"; "." is the root "/").
std::string resultFileName(const std::string& projectDir, const std::string& given);

// ignore --baseline: validates and adds an ignore entry for every result. Returns the exit
// code.
int runBaseline(const CliContext& context, const std::string& dir);

}  // namespace qm::cli
