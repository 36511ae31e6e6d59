#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qm::import::testing {

// One run of the quillmark program: exit code (128 + signal when killed), stdout, stderr.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs QM_CLI_PATH with an empty settings file and Args, stdin from /dev/null (never a terminal) and stdout/stderr in
// files below Scratch. WhileRunning, if set, is called every few milliseconds with the
// stderr so far and the child's pid until the child ends.
inline CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                     const std::function<void(const std::string& err, pid_t pid)>& whileRunning = {}) {
  std::filesystem::create_directories(scratch);
  auto outPath = scratch / "stdout.txt";
  auto errPath = scratch / "stderr.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    std::string program = QM_CLI_PATH;
    argv.push_back(program.data());
    // A settings file of the test's own: no host, so the embedded store.
    std::string configOption = "--config", configFile = (scratch / "config.ini").string();
    argv.push_back(configOption.data());
    argv.push_back(configFile.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::_Exit(127);
  }
  CliRun run;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, whileRunning ? WNOHANG : 0);
    if (done == pid) break;
    if (whileRunning) {
      whileRunning(readWholeFile(errPath), pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readWholeFile(outPath);
  run.err = readWholeFile(errPath);
  return run;
}

}  // namespace qm::import::testing
