/*
 * Tests validate, check and ignore from the command line, from a folder without a project up to
 * the full shop example. validate reads a stored snapshot, while check also creates or updates it,
 * so most tests start with check or import and then validate the same project several times. Exit
 * code 0 means no open findings, 1 means findings and 2 means that the run could not be done.
 * Reports go to stdout or a file and notices to stderr, which keeps the reports readable for other
 * programs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/mysql_test_env.h"
#include "validation_cli_support.h"

namespace qm::cli::testing {
namespace {

using Json = nlohmann::json;

// The output formats that two tests below loop over. A format added here is checked for equal
// output from run to run and for its marking of deleted files.
const std::vector<std::string> kFormats = {"text", "json", "csv", "checkstyle", "sarif", "junit", "gitlab", "github"};

// Goes through the states of a project in order: no project, a project without a snapshot, and a
// snapshot created by --update. The first two must be refused with 2, so that they are not
// mistaken for findings.
TEST(ValidateCommandTest, RefusesAMissingProjectOrSnapshotUnlessUpdating) {
  fs::path tmp = scratchDir("validate-refuse");
  fs::path dir = writeSmallProject(tmp / "p");
  CliRun noProject = runCli({"validate", dir.string()}, tmp / "r0");
  EXPECT_EQ(noProject.exitCode, 2);
  EXPECT_NE(noProject.err.find("is not a project"), std::string::npos) << noProject.err;

  ASSERT_EQ(runCli({"init", dir.string(), "--yes"}, tmp / "r1").exitCode, 0);
  CliRun noSnapshot = runCli({"validate", dir.string()}, tmp / "r2");
  EXPECT_EQ(noSnapshot.exitCode, 2);
  EXPECT_EQ(noSnapshot.out, "");
  EXPECT_NE(noSnapshot.err.find("quillmark validate: No snapshot found; run \"quillmark import\" first, or pass "
                                "--update"),
            std::string::npos)
      << noSnapshot.err;

  CliRun updated = runCli({"validate", dir.string(), "--update", "--quiet"}, tmp / "r3");
  // The same command with --update creates the snapshot and then validates, so its exit code is
  // about the findings.
  EXPECT_EQ(updated.exitCode, 1) << updated.err;
  EXPECT_EQ(updated.out, kSmallProjectText);
}

TEST(ValidateCommandTest, CheckValidatesAndTheBaselineLeavesOnlyNewFindings) {
  fs::path tmp = scratchDir("validate-baseline");
  fs::path dir = writeSmallProject(tmp / "p");
  CliRun first = runCli({"check", dir.string(), "--quiet"}, tmp / "r1");
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_EQ(first.out, kSmallProjectText);

  CliRun baseline = runCli({"ignore", dir.string(), "--baseline"}, tmp / "r2");
  EXPECT_EQ(baseline.exitCode, 0) << baseline.err;
  // One entry for each of the three findings, which is why the next run counts 3 ignored and has
  // nothing left to show.
  EXPECT_EQ(baseline.out, "Added 3 ignore entries for 3 results\n");

  CliRun clean = runCli({"validate", dir.string()}, tmp / "r3");
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  EXPECT_EQ(clean.out, "0 results in 0 files, 3 ignored\n");

  CliRun marked = runCli({"validate", dir.string(), "--include-ignored"}, tmp / "r4");
  EXPECT_EQ(marked.exitCode, 0) << marked.err;  // ignored results do not fail the run
  EXPECT_NE(marked.out.find("  11:9  Other: Block print and echo statements: echo (ignored)\n"), std::string::npos)
      << marked.out;
  EXPECT_NE(marked.out.find("3 results in 1 file, 3 ignored\n"), std::string::npos) << marked.out;

  // A new finding in a new file shows; the ignored ones stay hidden.
  writeFile(dir / "src/Shipping.php",
            "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nclass Shipping\n{\n    public function run(): void\n"
            "    {\n        echo 'y';\n    }\n}\n");
  // check and not validate, because the new file must first get into the snapshot.
  CliRun next = runCli({"check", dir.string(), "--quiet"}, tmp / "r5");
  EXPECT_EQ(next.exitCode, 1) << next.err;
  EXPECT_EQ(next.out,
            "src/Shipping.php\n  11:9  Other: Block print and echo statements: echo\n\n1 result in 1 file, 3 ignored\n");
}

// Runs each format twice to stdout and once to a file. All three texts must be equal, so a report
// may not contain anything that differs between runs, such as the current time.
TEST(ValidateCommandTest, EveryFormatIsTheSameRunToRunAndOnStdoutOrInAFile) {
  fs::path tmp = scratchDir("validate-formats");
  fs::path dir = writeSmallProject(tmp / "p");
  ASSERT_EQ(runCli({"check", dir.string(), "--quiet"}, tmp / "r0").exitCode, 1);
  for (const std::string& format : kFormats) {
    CliRun a = runCli({"validate", dir.string(), "--format", format}, tmp / ("a-" + format));
    CliRun b = runCli({"validate", dir.string(), "--format", format}, tmp / ("b-" + format));
    fs::path file = tmp / ("report." + format);
    CliRun c = runCli({"validate", dir.string(), "--format", format, "--output", file.string()}, tmp / ("c-" + format));
    EXPECT_EQ(a.exitCode, 1) << format << a.err;
    // --output moves the report but must not change the exit code, or scripts would miss the
    // findings.
    EXPECT_EQ(c.exitCode, 1) << format << c.err;
    EXPECT_FALSE(a.out.empty()) << format;
    EXPECT_EQ(a.out, b.out) << format;
    EXPECT_EQ(c.out, "") << format;
    EXPECT_EQ(readWholeFile(file), a.out) << format;
  }
  CliRun json = runCli({"validate", dir.string(), "--format", "json"}, tmp / "json");
  Json doc = Json::parse(json.out);
  ASSERT_EQ(doc["results"].size(), 3u);
  // The results have a fixed order, with the print statement last, and name files relative to the
  // project folder.
  EXPECT_EQ(doc["results"][2]["rule"], "block_print_statements");
  EXPECT_EQ(doc["results"][2]["file"], "src/Cart.php");

  CliRun unknown = runCli({"validate", dir.string(), "--format", "xml"}, tmp / "unknown");
  EXPECT_EQ(unknown.exitCode, 2);
  // The folders above the report are not created; a path into a missing one ends the run with 2.
  CliRun badOutput =
      runCli({"validate", dir.string(), "--output", (tmp / "missing/dir/report.txt").string()}, tmp / "bad-output");
  EXPECT_EQ(badOutput.exitCode, 2);
  EXPECT_NE(badOutput.err.find("Error saving file: directory not found."), std::string::npos) << badOutput.err;
}

// Changes, restores and then deletes a file after the snapshot was made. validate still reports
// the findings from the snapshot, marks them by the state of the file and adds a notice on stderr.
TEST(ValidateCommandTest, ResultsOfChangedAndDeletedFilesAreMarkedInEveryFormat) {
  fs::path tmp = scratchDir("validate-sync");
  fs::path dir = writeSmallProject(tmp / "p");
  ASSERT_EQ(runCli({"check", dir.string(), "--quiet"}, tmp / "r0").exitCode, 1);
  const char* notice =
      "In the validated snapshot are errors found for files that are deleted / changed in the project code. "
      "Recreate or update the snapshot\n";

  std::string text = readWholeFile(dir / "src/Cart.php");
  // A comment at the end moves none of the findings, yet all three are marked, because the mark
  // belongs to the file and not to single lines.
  writeFile(dir / "src/Cart.php", text + "// edited\n");
  CliRun changed = runCli({"validate", dir.string(), "--format", "json"}, tmp / "changed");
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_NE(changed.err.find(notice), std::string::npos) << changed.err;
  // Parsing works only because the notice goes to stderr; on stdout it would break the JSON.
  Json changedDoc = Json::parse(changed.out);
  ASSERT_EQ(changedDoc["results"].size(), 3u);
  for (const auto& r : changedDoc["results"]) EXPECT_EQ(r["fileStatus"], "changed");

  // The same bytes again: nothing is out of sync.
  writeFile(dir / "src/Cart.php", text);
  CliRun same = runCli({"validate", dir.string()}, tmp / "same");
  EXPECT_EQ(same.out, kSmallProjectText);
  EXPECT_EQ(same.err.find("In the validated snapshot"), std::string::npos) << same.err;

  fs::remove(dir / "src/Cart.php");
  for (const std::string& format : kFormats) {
    CliRun gone = runCli({"validate", dir.string(), "--format", format}, tmp / ("gone-" + format));
    EXPECT_EQ(gone.exitCode, 1) << format;
    EXPECT_NE(gone.out.find("not found"), std::string::npos) << format << "\n" << gone.out;
    EXPECT_NE(gone.err.find(notice), std::string::npos) << format;
  }
  // --quiet drops the notice, but the report itself still marks the file as not found.
  CliRun quiet = runCli({"validate", dir.string(), "--quiet"}, tmp / "quiet");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out.rfind("src/Cart.php (not found)\n", 0), 0u) << quiet.out;
}

TEST(ValidateCommandTest, CodeAndStructureNarrowTheRun) {
  fs::path tmp = scratchDir("validate-parts");
  fs::path shop = copyShopWithProject(tmp);
  ASSERT_EQ(runCli({"import", shop.string(), "--quiet"}, tmp / "r0").exitCode, 1);
  // Returns the names of the rule sets that have findings under the given flags. The scratch
  // folder is named after the number of flags and the first one: run0, run1--code, run1--structure
  // and run2--code, so the four calls do not share one.
  auto sets = [&](const std::vector<std::string>& flags) {
    std::vector<std::string> args = {"validate", shop.string(), "--format", "json"};
    args.insert(args.end(), flags.begin(), flags.end());
    CliRun run = runCli(args, tmp / ("run" + std::to_string(flags.size()) + (flags.empty() ? "" : flags[0])));
    Json doc = Json::parse(run.out);
    std::set<std::string> found;
    for (const auto& r : doc["results"]) found.insert(r["set"].get<std::string>());
    return found;
  };
  std::set<std::string> both = sets({});
  std::set<std::string> code = sets({"--code"});
  EXPECT_EQ(sets({"--structure"}), (std::set<std::string>{"structure"}));
  EXPECT_EQ(code.count("structure"), 0u);
  EXPECT_GT(code.size(), 5u);
  // Adding "structure" to the code sets must give exactly the sets of a run without flags: the two
  // parts together make up the whole, and neither flag loses a set.
  code.insert("structure");
  EXPECT_EQ(both, code);
  // Both flags together mean the same as none, not an empty selection.
  EXPECT_EQ(sets({"--code", "--structure"}), both);
}

// Checks two equal projects, one with the default storage and one with a MySQL server, and expects
// the same SARIF text from both. Both folders are named p, so that name cannot make the reports
// differ.
TEST(ValidateCommandTest, AServerSnapshotGivesTheSameReport) {
  QM_REQUIRE_MYSQL_SERVER(server);
  fs::path tmp = scratchDir("validate-mysql");
  fs::path embedded = writeSmallProject(tmp / "embedded/p");
  fs::path onServer = writeSmallProject(tmp / "server/p");
  qm::testing::RunOptions withPassword;
  // The password goes in through stdin, which takes RunOptions and therefore the general
  // runProgram instead of runCli.
  withPassword.input = server.password + "\n";
  // The settings are saved in tmp/server, the scratch folder that the second check gets as well.
  // The first check runs in tmp/embedded and does not see them.
  CliRun set = qm::testing::runProgram(
      QM_CLI_PATH,
      {"--config", (tmp / "server/config.ini").string(), "config", "--host", server.host, "--port",
       std::to_string(server.port), "--user", server.user, "--password-stdin"},
      tmp / "server", withPassword);
  ASSERT_EQ(set.exitCode, 0) << set.err;
  CliRun a = runCli({"check", embedded.string(), "--quiet", "--format", "sarif"}, tmp / "embedded");
  CliRun b = runCli({"check", onServer.string(), "--quiet", "--format", "sarif"}, tmp / "server");
  EXPECT_EQ(a.exitCode, 1) << a.err;
  EXPECT_EQ(b.exitCode, 1) << b.err;
  EXPECT_EQ(a.out, b.out);
}

// Guards the shop example itself: it has to keep at least one finding for each rule named below,
// so edits to its code must not clear them away.
TEST(ShopExampleTest, EveryRuleFamilyAndTheStructureReportAFinding) {
  fs::path tmp = scratchDir("validate-shop");
  copyShopWithProject(tmp);
  CliRun run = runCli({"check", (tmp / "shop").string(), "--quiet", "--format", "json"}, tmp / "run");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The copy already brings its project along; a message about a new one would mean that check did
  // not find it.
  EXPECT_EQ(run.err.find("Created a project"), std::string::npos) << run.err;
  std::set<std::string> rules;
  Json doc = Json::parse(run.out);
  // A set keeps each pair such as other/block_print_statements once, however many findings it has.
  for (const auto& r : doc["results"]) rules.insert(r["set"].get<std::string>() + "/" + r["rule"].get<std::string>());
  for (const char* rule : {"constant/require_name_format", "enum/require_type_postfix",   // naming
                           "other/block_print_statements", "method_call/block_method_chaining",  // file and statement
                           "function_argument/max_argument_count",                       // size limits
                           "structure/required_node_not_found"})
    EXPECT_TRUE(rules.count(rule)) << rule;
  // The structure definition passes except for its one deliberate finding.
  EXPECT_EQ(std::count_if(rules.begin(), rules.end(), [](const std::string& r) { return r.rfind("structure/", 0) == 0; }),
            1);
}

}  // namespace
}  // namespace qm::cli::testing
