#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/cli_run.h"

namespace qm::import::testing {

using qm::testing::CliRun;
inline std::string readWholeFile(const std::filesystem::path& path) { return qm::testing::readFileText(path); }

// Runs QM_CLI_PATH with a settings file of the test's own below Scratch (no host, so the
// embedded store) and Args. WhileRunning, if set, is called every few milliseconds with the
// stderr so far and the child's pid until the child ends.
inline CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const std::function<void(const std::string& err, pid_t pid)>& whileRunning = {}) {
  std::vector<std::string> all{"--config", (scratch / "config.ini").string()};
  all.insert(all.end(), args.begin(), args.end());
  qm::testing::RunOptions options;
  options.whileRunning = whileRunning;
  return qm::testing::runProgram(QM_CLI_PATH, all, scratch, options);
}

}  // namespace qm::import::testing
