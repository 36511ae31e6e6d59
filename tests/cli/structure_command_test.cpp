/*
 * Runs the structure subcommands on copies of the shop example and checks how its structure
 * definition is tested, shown as an example tree, extended and refused when broken. The tests edit
 * .code/structure.xml in the copy to cause one problem at a time or, in the last test, two in a
 * row, then compare exit codes and messages. Several also compare the file before and after,
 * because a command that fails must not rewrite the user's definition.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "validation_cli_support.h"

namespace qm::cli::testing {
namespace {

using Json = nlohmann::json;

TEST(StructureCommandTest, CheckAndExampleOfTheShopDefinition) {
  fs::path tmp = scratchDir("structure-shop");
  fs::path shop = copyShopWithProject(tmp);
  CliRun check = runCli({"structure", "check", shop.string()}, tmp / "check");
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "The node config has no errors\n");
  CliRun example = runCli({"structure", "example", shop.string()}, tmp / "example");
  EXPECT_EQ(example.exitCode, 0) << example.err;
  // The module folders appear by name and a file pattern appears as two sample files, any_a.php
  // and any_b.php. Two spaces of indentation stand for one level.
  EXPECT_EQ(example.out,
            "root [dir]\n  public [dir]\n  src [dir]\n    Catalog [dir]\n      any_a.php [file]\n      any_b.php [file]\n"
            "    Order [dir]\n      any_a.php [file]\n      any_b.php [file]\n    Support [dir]\n      any_a.php [file]\n"
            "      any_b.php [file]\n  tests [dir]\n");
}

TEST(StructureCommandTest, DefinitionErrorsStopStructureValidationButNotCodeValidation) {
  fs::path tmp = scratchDir("structure-errors");
  fs::path shop = copyShopWithProject(tmp);
  // The misspelled name no longer matches a defined param, which makes the definition itself wrong
  // while the XML stays readable.
  editFile(shop / ".code/structure.xml", "name=\"[module]\"", "name=\"[modul]\"");
  const std::string before = readWholeFile(shop / ".code/structure.xml");

  CliRun check = runCli({"structure", "check", shop.string()}, tmp / "check");
  // "structure check" reports errors in the definition as its normal result, on stdout with exit
  // code 1. The validation below cannot run with them and gives 2, with the same line on stderr.
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, "/root/src/[modul]: Param [modul] is not defined\n");

  CliRun validate = runCli({"check", shop.string(), "--quiet"}, tmp / "validate");
  EXPECT_EQ(validate.exitCode, 2);
  EXPECT_EQ(validate.out, "");
  EXPECT_EQ(validate.err,
            "Can't execute validation\nThe node config contains errors\n  /root/src/[modul]: Param [modul] is not "
            "defined\n");

  // --code leaves the structure out, so the bad definition does not matter. Exit code 1 means
  // findings in the code, not a failure.
  CliRun code = runCli({"validate", shop.string(), "--code", "--quiet"}, tmp / "code");
  EXPECT_EQ(code.exitCode, 1) << code.err;
  EXPECT_EQ(readWholeFile(shop / ".code/structure.xml"), before);  // nothing written
}

TEST(StructureCommandTest, AddMissingAddsADefinitionPerNodeWithout) {
  fs::path tmp = scratchDir("structure-add");
  fs::path shop = copyShopWithProject(tmp);
  // Without Support in the list, the folder of that name is left with no definition, which is the
  // gap that add-missing has to fill.
  editFile(shop / ".code/structure.xml", "Order\r\nSupport", "Order");
  ASSERT_EQ(runCli({"import", shop.string(), "--quiet"}, tmp / "import").exitCode, 1);
  CliRun before = runCli({"validate", shop.string(), "--structure", "--format", "json"}, tmp / "before");
  Json doc = Json::parse(before.out);
  std::vector<std::string> rules;
  for (const auto& r : doc["results"]) rules.push_back(r["rule"].get<std::string>() + " " + r["message"].get<std::string>());
  // The two findings are opposites: tests has a definition but no folder, Support has a folder but
  // no definition. add-missing can settle only the second.
  EXPECT_EQ(rules, (std::vector<std::string>{"required_node_not_found dir 'tests' not found",
                                             "node_definition_not_found dir 'Support' not found"}));

  CliRun add = runCli({"structure", "add-missing", shop.string()}, tmp / "add");
  EXPECT_EQ(add.exitCode, 0) << add.err;
  EXPECT_EQ(add.out, "Added dir 'Support'\n1 definition added\n");
  EXPECT_NE(readWholeFile(shop / ".code/structure.xml").find("node_type=\"dir\" name=\"Support\""), std::string::npos);
  // There is no new import in between: add-missing changed the definition, and validating the same
  // snapshot against it drops the Support finding. The one for tests stays, hence still exit code
  // 1.
  CliRun after = runCli({"validate", shop.string(), "--structure"}, tmp / "after");
  EXPECT_EQ(after.exitCode, 1);
  EXPECT_EQ(after.out, ".\n  0:0  Structure: Required node not found: dir 'tests' not found\n\n1 result in 1 file, 0 ignored\n");
  // A second call finds nothing left to add, so the command can be repeated without creating
  // duplicates.
  CliRun again = runCli({"structure", "add-missing", shop.string()}, tmp / "again");
  EXPECT_EQ(again.out, "0 definitions added\n");
}

TEST(StructureCommandTest, BadStructureFilesGiveAMessageAndStayAsTheyWere) {
  fs::path tmp = scratchDir("structure-bad");
  fs::path shop = copyShopWithProject(tmp);
  ASSERT_EQ(runCli({"import", shop.string(), "--quiet"}, tmp / "import").exitCode, 1);

  // A pattern that is no valid regular expression matches nothing: every file lacks a definition.
  editFile(shop / ".code/structure.xml", "name=\"[+].php\"", "name=\"[+](.php\"");
  CliRun pattern = runCli({"validate", shop.string(), "--structure", "--format", "json"}, tmp / "pattern");
  EXPECT_EQ(pattern.exitCode, 1) << pattern.err;
  Json doc = Json::parse(pattern.out);
  int missing = 0;
  // The comparison gives true or false, which counts as 1 or 0 in the sum.
  for (const auto& r : doc["results"]) missing += r["rule"] == "node_definition_not_found";
  EXPECT_EQ(missing, 11);

  // A node id that is not a number: the file is refused with a message naming it.
  editFile(shop / ".code/structure.xml", "<node id=\"3\"", "<node id=\"x3\"");
  // Taken after the edit, so the last check compares with the broken text and not with the
  // original example.
  const std::string broken = readWholeFile(shop / ".code/structure.xml");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"validate", shop.string()}, {"structure", "check", shop.string()}, {"structure", "add-missing", shop.string()}}) {
    CliRun run = runCli(args, tmp / ("bad-" + args[1]));
    EXPECT_EQ(run.exitCode, 2) << args[1];
    EXPECT_NE(run.err.find("structure.xml"), std::string::npos) << run.err;
  }
  // Matters most for add-missing, the one command of the three that writes this file when it
  // succeeds.
  EXPECT_EQ(readWholeFile(shop / ".code/structure.xml"), broken);
}

}  // namespace
}  // namespace qm::cli::testing
