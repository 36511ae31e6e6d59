/*
 * Runs the summary command on a copy of the shop example, once with a snapshot and once after the
 * snapshot has been deleted. Both tests look at the output of the run and at the HTML page named
 * by --html, which is written in either case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "import/cli_runner.h"
#include "import/import_test_support.h"

using namespace qm::import::testing;

TEST(SummaryCommandTest, PrintsTheTableAndWritesThePage) {
  fs::path tmp = scratchDir("cli-summary");
  fs::path shop = copyShop(tmp);
  // The summary is read from the snapshot, so check has to create one first. Its exit code 1
  // stands for findings and is expected here.
  ASSERT_EQ(runCli({"check", shop.string(), "--quiet"}, tmp / "check").exitCode, 1);
  fs::path page = tmp / "summary.html";
  CliRun run = runCli({"summary", shop.string(), "--html", page.string()}, tmp / "run");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Only the start of the table is compared: the column titles and the first row's name.
  EXPECT_EQ(run.out.rfind("Name                      Total    Project     Vendor\nDir ", 0), 0u) << run.out;
  std::string html = readWholeFile(page);
  EXPECT_EQ(html.rfind("<html><head><style>", 0), 0u);
  EXPECT_NE(html.find("<td style=\"width:150px\">Directory</td><td><b>" + shop.string() + "</b></td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>Vendor dirs</td><td><b>/vendor<br></b></td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<td width=\"150\">File</td>    <td>12</td>"), std::string::npos) << html;
}

TEST(SummaryCommandTest, WithoutASnapshotSaysThereIsNoData) {
  fs::path tmp = scratchDir("cli-summary-empty");
  fs::path shop = copyShop(tmp);
  fs::path page = tmp / "empty.html";
  // A project without a snapshot: check creates it, then the snapshot is removed.
  ASSERT_EQ(runCli({"check", shop.string(), "--quiet"}, tmp / "check").exitCode, 1);
  // Names containing ".sqlite-" are the side files that SQLite keeps next to a database, such as a
  // journal. They go together with the database, while the other files in .code stay, so the
  // folder is still a project.
  for (const auto& e : fs::directory_iterator(shop / ".code"))
    if (e.path().extension() == ".sqlite" || e.path().string().find(".sqlite-") != std::string::npos)
      fs::remove(e.path());
  CliRun run = runCli({"summary", shop.string(), "--html", page.string()}, tmp / "run");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "No data found, click on button \"Create Snapshot\" to import the project data\n");
  // The command fails with exit code 2 but still writes the page, which then carries the message
  // in its body.
  EXPECT_NE(readWholeFile(page).find("<body>No data found"), std::string::npos);
}
