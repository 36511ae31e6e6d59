#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::cli::testing {

// One run of the quillmark program with a chosen stdin text, current folder and
// environment changes (a value of nullopt removes the variable).
struct SettingsRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline SettingsRun runProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& scratch, const std::string& input = {},
                              const std::filesystem::path& cwd = {}, const EnvChanges& env = {},
                              long fileSizeLimit = -1) {
  std::filesystem::create_directories(scratch);
  const auto inPath = scratch / "stdin.txt";
  const auto outPath = scratch / "stdout.txt";
  const auto errPath = scratch / "stderr.txt";
  std::ofstream(inPath, std::ios::binary) << input;
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (fileSizeLimit >= 0) {
      // A disk that fills up: writes beyond the limit fail with EFBIG instead of a signal.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
    ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  SettingsRun run;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = readFileText(outPath);
  run.err = readFileText(errPath);
  return run;
}

inline SettingsRun runQuillmark(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                const std::string& input = {}, const std::filesystem::path& cwd = {},
                                const EnvChanges& env = {}, long fileSizeLimit = -1) {
  return runProgram(QM_CLI_PATH, args, scratch, input, cwd, env, fileSizeLimit);
}

// A fresh folder below QM_TEST_TMP.
inline std::filesystem::path freshDir(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  const auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("settings_cli_" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace qm::cli::testing
