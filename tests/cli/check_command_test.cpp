/*
 * Runs the check command on scratch projects and inspects the exit code, both output streams and
 * the files it creates. The first test checks the same project twice, so the second run finds the
 * project already there and must print the same results. The second test starts from a subfolder
 * and names the project by a relative path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/cli_runner.h"
#include "import/import_test_support.h"

using namespace qm::import::testing;

TEST(CheckCommandTest, CreatesTheProjectImportsAndPrintsTheResults) {
  fs::path tmp = scratchDir("cli-check");
  fs::path shop = copyShop(tmp);
  CliRun first = runCli({"check", shop.string()}, tmp / "run1");
  EXPECT_EQ(first.exitCode, 1) << first.err;  // the shop has findings
  EXPECT_NE(first.err.find("Created a project with the default settings in " + shop.string() + "/.code"),
            std::string::npos)
      << first.err;
  // The import reports on stderr; stdout holds the results alone.
  EXPECT_NE(first.err.find("File count: 13"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("Number of files with import errors: 1"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("Import ready\nTime reading files "), std::string::npos) << first.err;
  for (const char* file : {"project.xml", "coderules.xml", "structure.xml"})
    EXPECT_TRUE(fs::exists(shop / ".code" / file)) << file;
  // The line breaks on both sides make sure the path stands on a line of its own.
  EXPECT_NE(first.out.find("\nsrc/Order/Cart.php\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Import ready"), std::string::npos) << first.out;

  // The second check updates: the project exists, and the same results come out.
  CliRun second = runCli({"check", shop.string(), "--quiet"}, tmp / "run2");
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_EQ(second.err.find("Created a project"), std::string::npos) << second.err;
  // The option --quiet must leave the results on stdout untouched.
  EXPECT_EQ(second.out, first.out);
}

TEST(CheckCommandTest, WorksFromInsideTheProjectWithARelativeDirectory) {
  fs::path tmp = scratchDir("cli-check-dot");
  fs::path dir = tmp / "proj";
  // The file is written so that it gives no results, which is why exit code 0 and an empty list
  // are expected below.
  writeFile(dir / "src/Account.php", "<?php\n\ndeclare(strict_types=1);\n\nnamespace App;\n\nclass Account\n{\n}\n");
  // The working directory belongs to the whole process. It is restored right after the run and
  // before the checks, so other tests aren't affected by the outcome.
  fs::path cwd = fs::current_path();
  fs::current_path(dir / "src");
  CliRun run = runCli({"check", "..", "--format", "json"}, tmp / "run");
  fs::current_path(cwd);
  EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(fs::exists(dir / ".code/project.xml"));
  EXPECT_NE(run.out.find("\"results\": []"), std::string::npos) << run.out;
}
