/*
 * Lets tests run a program with a chosen stdin text, folder, environment and file size limit.
 * runQuillmark fills in the path of the quillmark program and calls runProgram, which packs the
 * values into RunOptions for the shared runner.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cli_run.h"

namespace qm::cli::testing {

using SettingsRun = qm::testing::CliRun;
using qm::testing::EnvChanges;
using qm::testing::readFileText;

// A run with a chosen stdin text, current folder and environment changes.
inline SettingsRun runProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& scratch, const std::string& input = {},
                              const std::filesystem::path& cwd = {}, const EnvChanges& env = {},
                              long fileSizeLimit = -1) {
  qm::testing::RunOptions options;
  options.input = input;
  options.cwd = cwd;
  options.env = env;
  options.fileSizeLimit = fileSizeLimit;
  return qm::testing::runProgram(program, args, scratch, options);
}

// The arguments are passed on by position, so a parameter added to runProgram must be added here
// in the same place.
inline SettingsRun runQuillmark(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                const std::string& input = {}, const std::filesystem::path& cwd = {},
                                const EnvChanges& env = {}, long fileSizeLimit = -1) {
  return runProgram(QM_CLI_PATH, args, scratch, input, cwd, env, fileSizeLimit);
}

// A fresh folder below QM_TEST_TMP.
inline std::filesystem::path freshDir(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  // The process id keeps test processes that run at the same time apart: process 4711 gets
  // /tmp/settings_cli_4711/name when QM_TEST_TMP is not set.
  const auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("settings_cli_" + std::to_string(::getpid())) / name;
  // A second call with the same name in one process deletes what the first one left there.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace qm::cli::testing
