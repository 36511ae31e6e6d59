#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qm::testing {

// One run of a program: exit code (128 + signal when killed), stdout, stderr.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Environment changes for the child; a value of nullopt removes the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct RunOptions {
  std::string input;                // stdin, from a file (never a terminal)
  std::filesystem::path cwd;        // empty: the test's own
  EnvChanges env;
  long fileSizeLimit = -1;          // bytes a file may grow to; -1: no limit
  std::optional<uid_t> user;        // run as this user (and a group of the same id); root only
  // Called every few milliseconds with the stderr so far and the child's pid until it ends.
  std::function<void(const std::string& err, pid_t pid)> whileRunning;
};

// Runs the program with Args; stdin, stdout and stderr are files below Scratch.
inline CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& scratch, const RunOptions& options = {}) {
  std::filesystem::create_directories(scratch);
  const auto inPath = scratch / "stdin.txt";
  const auto outPath = scratch / "stdout.txt";
  const auto errPath = scratch / "stderr.txt";
  std::ofstream(inPath, std::ios::binary) << options.input;
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : options.env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit >= 0) {
      // A disk that fills up: writes beyond the limit fail with EFBIG instead of a signal.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) ::_exit(126);
    ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
    ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  CliRun run;
  int status = 0;
  bool ended = false;
  while (pid > 0) {
    const pid_t done = ::waitpid(pid, &status, options.whileRunning ? WNOHANG : 0);
    if (done == pid) {
      ended = true;
      break;
    }
    if (done < 0) break;
    if (options.whileRunning) {
      options.whileRunning(readFileText(errPath), pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (ended) run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readFileText(outPath);
  run.err = readFileText(errPath);
  return run;
}

}  // namespace qm::testing
