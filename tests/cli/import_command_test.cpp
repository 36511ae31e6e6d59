/*
 * Tests import from the outside: exit codes, messages and what becomes of an earlier snapshot.
 * Tests after the first start from a shop copy that was already checked, so a valid snapshot
 * exists and a full import has to be confirmed with --yes. Exit code 2 is a refusal, 1 a finished
 * run that met a file error, 0 one that met none, and 130 an interrupted run.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "import/cli_runner.h"
#include "import/import_test_support.h"

using namespace qm::import::testing;

namespace {

// Returns the shop and hands back the scratch folder through tmp, overwriting what it held. The
// check leaves the snapshot that makes a later full import ask for --yes.
fs::path checkedShop(const std::string& name, fs::path& tmp) {
  tmp = scratchDir(name);
  fs::path shop = copyShop(tmp);
  CliRun check = runCli({"check", shop.string(), "--quiet"}, tmp / "setup");
  EXPECT_EQ(check.exitCode, 1) << check.err;
  return shop;
}

}  // namespace

TEST(ImportCommandTest, RefusesAFolderThatIsNotAProject) {
  fs::path tmp = scratchDir("cli-import-noproject");
  fs::create_directories(tmp / "plain");
  CliRun run = runCli({"import", (tmp / "plain").string()}, tmp / "run");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("is not a project"), std::string::npos) << run.err;
  CliRun missing = runCli({"import", (tmp / "missing").string()}, tmp / "run2");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "quillmark import: Project directory not found: " + (tmp / "missing").string() +
                            "\nImport stopped\n");
}

TEST(ImportCommandTest, FullImportOverAValidSnapshotNeedsYesWithoutATerminal) {
  fs::path tmp;
  fs::path shop = checkedShop("cli-import-yes", tmp);
  CliRun refused = runCli({"import", shop.string()}, tmp / "refused");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;

  CliRun full = runCli({"import", shop.string(), "--yes", "--stats", "--jobs", "3"}, tmp / "full");
  EXPECT_EQ(full.exitCode, 1) << full.err;
  // Position 0 ties the match to the start of stdout. The --stats lines are looked for in stderr,
  // so the two reports stay apart.
  EXPECT_EQ(full.out.rfind("Import ready\nTime reading files ", 0), 0u) << full.out;
  EXPECT_NE(full.out.find("\nTotal time "), std::string::npos) << full.out;
  for (const char* stat : {"Jobs: 3\n", " files/s, ", " MB/s)", "Rows written: ", "  file: 12\n", "Peak memory: "})
    EXPECT_NE(full.err.find(stat), std::string::npos) << stat << "\n" << full.err;
  // No progress bar when stderr is not a terminal.
  EXPECT_EQ(full.err.find('\r'), std::string::npos);

  writeFile(shop / "src/New.php", "<?php\nclass Fresh {}\n");
  CliRun update = runCli({"import", shop.string(), "--update"}, tmp / "update");
  // The example's broken file is unchanged, so not read again: this run met no file error.
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_NE(update.err.find("Changed file count: 1"), std::string::npos) << update.err;
  // Nothing has changed since the last update, and --quiet leaves both streams empty.
  CliRun quiet = runCli({"import", shop.string(), "--update", "--quiet"}, tmp / "quiet");
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

TEST(ImportCommandTest, InterruptStopsTheRunWithExitCode130AndKeepsTheEarlierSnapshot) {
  fs::path tmp;
  fs::path shop = checkedShop("cli-import-interrupt", tmp);
  // Taken before the files below are written: a snapshot that had taken in some of them would give
  // another summary at the end.
  CliRun summaryBefore = runCli({"summary", shop.string(), "--format", "json"}, tmp / "summary-before");
  ASSERT_EQ(summaryBefore.exitCode, 0) << summaryBefore.err;
  // Enough files that the file phase is still running when the signal arrives.
  for (int i = 0; i < 3000; ++i)
    writeFile(shop / ("gen/d" + std::to_string(i % 20) + "/F" + std::to_string(i) + ".php"),
              "<?php\nclass F" + std::to_string(i) + " { public function f(int $a): int { return $a * 2; } }\n");
  // The callback may run again while the message is still in the collected stderr; the flag keeps
  // it to one signal.
  bool sent = false;
  // A single job makes the file phase last longer, and "File count: " is the sign that the run is
  // under way.
  CliRun run = runCli({"import", shop.string(), "--yes", "--jobs", "1"}, tmp / "run", [&](const std::string& err, pid_t pid) {
    if (!sent && err.find("File count: ") != std::string::npos) {
      ::kill(pid, SIGINT);
      sent = true;
    }
  });
  // Without a signal sent, the checks below would fail with a misleading exit code.
  ASSERT_TRUE(sent) << run.err;
  // 130 is 128 plus 2, the number of SIGINT, as shells report it.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_NE(run.err.find("Import stopped\nStopped by the user\nThe earlier snapshot was kept\n"), std::string::npos)
      << run.err;
  // The snapshot of the check before is still there as it was.
  CliRun summary = runCli({"summary", shop.string(), "--format", "json"}, tmp / "summary");
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out, summaryBefore.out);
}

TEST(ImportCommandTest, VerboseListsTheStatementErrorsThatWereIgnored) {
  fs::path tmp;
  fs::path shop = checkedShop("cli-import-verbose", tmp);
  // The summary's statement for the node table fails by design (it has no is_vendor column).
  CliRun verbose = runCli({"--verbose", "import", shop.string(), "--yes", "--quiet"}, tmp / "verbose");
  EXPECT_EQ(verbose.exitCode, 1) << verbose.err;
  // The list appears although --quiet is given as well. --verbose stands before the command name,
  // as an option of the whole program.
  EXPECT_NE(verbose.err.find("Statement errors ignored: 1 "), std::string::npos) << verbose.err;
  EXPECT_NE(verbose.err.find("is_vendor"), std::string::npos) << verbose.err;
  CliRun plain = runCli({"import", shop.string(), "--yes", "--quiet"}, tmp / "plain");
  EXPECT_EQ(plain.err.find("Statement errors"), std::string::npos) << plain.err;
}
