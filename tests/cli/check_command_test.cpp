#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/cli_runner.h"
#include "import/import_test_support.h"

using namespace qm::import::testing;

TEST(CheckCommandTest, CreatesTheProjectImportsAndPrintsTheSummary) {
  fs::path tmp = scratchDir("cli-check");
  fs::path shop = copyShop(tmp);
  CliRun first = runCli({"check", shop.string()}, tmp / "run1");
  // broken.php cannot be parsed: the run succeeds and says so with exit code 1.
  EXPECT_EQ(first.exitCode, 1) << first.err;
  EXPECT_NE(first.err.find("Created a project with the default settings in " + shop.string() + "/.code"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("File count: 13"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("Number of files with import errors: 1"), std::string::npos) << first.err;
  for (const char* file : {"project.xml", "coderules.xml", "structure.xml"})
    EXPECT_TRUE(fs::exists(shop / ".code" / file)) << file;
  EXPECT_EQ(first.out.rfind("Import ready\nTime reading files ", 0), 0u) << first.out;
  EXPECT_NE(first.out.find("Name                      Total    Project     Vendor\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\nFile                         12         12          0\n"), std::string::npos)
      << first.out;

  // The second check updates: the project exists and only the faulty file is read again.
  CliRun second = runCli({"check", shop.string(), "--quiet"}, tmp / "run2");
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_EQ(second.err.find("Created a project"), std::string::npos) << second.err;
  EXPECT_EQ(second.out.rfind("Name ", 0), 0u) << second.out;
  EXPECT_NE(second.out.find("\nClass                         7          7          0\n"), std::string::npos)
      << second.out;
}

TEST(CheckCommandTest, WorksFromInsideTheProjectWithARelativeDirectory) {
  fs::path tmp = scratchDir("cli-check-dot");
  fs::path dir = tmp / "proj";
  writeFile(dir / "src/A.php", "<?php\nnamespace App;\nclass A {}\n");
  fs::path cwd = fs::current_path();
  fs::current_path(dir / "src");
  CliRun run = runCli({"check", "..", "--format", "json"}, tmp / "run");
  fs::current_path(cwd);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / ".code/project.xml"));
  EXPECT_NE(run.out.find("\"name\": \"Class\",\n    \"total\": 1,"), std::string::npos) << run.out;
}
