/*
 * Tests the tokens command through its own small runner, which starts the program in a shell and
 * collects its output and exit code. The three tests cover the exact token list, a file that
 * cannot be opened and a run that is stopped by its time limit.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct CliRun {
  int exitCode = -1;
  std::string out;
};

// Runs the command line with stderr joined to stdout, or dropped.
CliRun runCli(const std::string& args, bool withStderr = true) {
  // The shell splits the arguments, so callers put single quotes around paths.
  std::string command = std::string("'") + QM_CLI_PATH + "' " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
  CliRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int status = pclose(pipe);
  // A program ended by a signal has no exit code of its own; it gives -1, like a pipe that could
  // not be opened.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Returns a path in a folder that is shared by the tests and not emptied. The file itself is not
// created, which the test for a missing file relies on.
std::filesystem::path scratch(const std::string& name) {
  const char* tmp = std::getenv("QM_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "tokens_command";
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(TokensCommand, PrintsTheTokenList) {
  auto file = scratch("small.php");
  std::ofstream(file, std::ios::binary) << "<?php\n$a = 'caf\xE9';\n";
  CliRun run = runCli("tokens '" + file.string() + "'", false);
  EXPECT_EQ(run.exitCode, 0);
  // The first three fields are 8 characters wide, so open_tag fills its field and touches the
  // text. The string starts in column 6 and takes 6 bytes with its quotes, which puts the ";" in
  // column 12. Its byte E9 comes out as the two UTF-8 bytes C3 A9, but columns follow the source.
  EXPECT_EQ(run.out,
            "1       1       open_tag<?php\r\n"
            "2       1       var     $a\r\n"
            "2       3       char     \r\n"
            "2       4       char    =\r\n"
            "2       5       char     \r\n"
            "2       6       sqstr   caf\xC3\xA9\r\n"
            "2       12      char    ;\r\n");
}

TEST(TokensCommand, UnreadableFileIsAnError) {
  CliRun run = runCli("tokens '" + scratch("missing.php").string() + "'");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.out.find("quillmark tokens: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("missing.php: No such file or directory"), std::string::npos) << run.out;
}

TEST(TokensCommand, TimeLimitExitsWithOne) {
  auto file = scratch("large.php");
  {
    std::ofstream out(file, std::ios::binary);
    out << "<?php\n";
    // 400000 lines of 41 bytes make about 16 MB, meant to take longer than the limit allows.
    for (int i = 0; i < 400000; ++i) out << "$a = foo($b, 'text', 12) - 3; // comment\n";
  }
  CliRun run = runCli("tokens --max-time 1 '" + file.string() + "'", true);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("large.php: Max time exceeded"), std::string::npos);
}

}  // namespace
