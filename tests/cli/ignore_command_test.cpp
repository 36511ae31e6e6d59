/*
 * Drives ignore add, list and remove and compares three views of one list: the messages, the bytes
 * of .code/ignore.xml and what validate then reports. A single check at the start of a test
 * supplies the results; no new check follows an add or remove, so an entry takes effect when
 * validate next reads the list. An entry is a path from the project root, a rule set and a rule
 * name. Damaged files, a failing save and names that need escaping are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cli_run.h"
#include "validation_cli_support.h"

namespace qm::cli::testing {
namespace {

fs::path checkedSmallProject(const fs::path& tmp) {
  fs::path dir = writeSmallProject(tmp / "p");
  // EXPECT, since ASSERT returns without a value and compiles only in void functions. Exit code 1
  // is wanted here: the project holds three results, on which the counts below rest.
  EXPECT_EQ(runCli({"check", dir.string(), "--quiet"}, tmp / "check").exitCode, 1);
  return dir;
}

TEST(IgnoreCommandTest, AddListAndRemoveKeepTheFileAndTheResultsInStep) {
  fs::path tmp = scratchDir("ignore-add");
  fs::path dir = checkedSmallProject(tmp);
  fs::path ignoreFile = dir / ".code/ignore.xml";
  EXPECT_EQ(runCli({"ignore", "list", dir.string()}, tmp / "empty").out, "No ignore entries\n");

  // "src/Cart.php", "./src/Cart.php" and the absolute path name the same result file.
  CliRun add = runCli({"ignore", "add", "src/Cart.php", "other", "block_print_statements", dir.string()}, tmp / "a1");
  EXPECT_EQ(add.exitCode, 0) << add.err;
  EXPECT_EQ(add.out, "Ignored: /src/Cart.php other/block_print_statements\n");
  // An absolute path is reduced to the path from the project root and recognised as a duplicate,
  // so the file below has two items after three adds.
  CliRun again = runCli({"ignore", "add", (dir / "src/Cart.php").string(), "other", "block_print_statements",
                         dir.string()},
                        tmp / "a2");
  EXPECT_EQ(again.out, "Already ignored: /src/Cart.php other/block_print_statements\n");
  ASSERT_EQ(runCli({"ignore", "add", "./src/Cart.php", "class", "require_name_format", dir.string()}, tmp / "a3")
                .exitCode,
            0);
  // The whole file is compared, which fixes the indentation, the CRLF line ends and the order of
  // adding. The rule set is stored as group_name.
  EXPECT_EQ(readWholeFile(ignoreFile),
            "  <list>\r\n"
            "    <item file_name=\"/src/Cart.php\" group_name=\"other\" rule_name=\"block_print_statements\">\r\n"
            "    </item>\r\n"
            "    <item file_name=\"/src/Cart.php\" group_name=\"class\" rule_name=\"require_name_format\">\r\n"
            "    </item>\r\n"
            "  </list>\r\n");
  // Two of the three results are now ignored, which leaves the file name check: 3 - 2 = 1.
  CliRun validate = runCli({"validate", dir.string()}, tmp / "v1");
  EXPECT_EQ(validate.out,
            "src/Cart.php\n  7:1  File: Require file name and type name check: Class cart <> filename\n\n"
            "1 result in 1 file, 2 ignored\n");

  CliRun remove = runCli({"ignore", "remove", "src/Cart.php", "class", "require_name_format", dir.string()}, tmp / "r1");
  EXPECT_EQ(remove.exitCode, 0) << remove.err;
  EXPECT_EQ(remove.out, "No longer ignored: /src/Cart.php class/require_name_format\n");
  CliRun missing = runCli({"ignore", "remove", "src/Cart.php", "class", "require_name_format", dir.string()}, tmp / "r2");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "quillmark ignore remove: No ignore entry for /src/Cart.php class/require_name_format\n");
  EXPECT_EQ(runCli({"ignore", "list", dir.string()}, tmp / "list").out,
            "/src/Cart.php  other/block_print_statements\n");

  CliRun unknown = runCli({"ignore", "add", "src/Cart.php", "class", "no_such_rule", dir.string()}, tmp / "u");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "quillmark ignore add: Rule \"no_such_rule\" not found in the set \"class\"\n");
  // A folder, as structure results name it; the raw names of the node checks are accepted.
  CliRun folder = runCli({"ignore", "add", "src/", "structure", "node_param_not_valid", dir.string()}, tmp / "f");
  // The trailing slash is dropped: "src/" becomes "/src".
  EXPECT_EQ(folder.out, "Ignored: /src structure/node_param_not_valid\n");
  CliRun bare = runCli({"ignore", dir.string()}, tmp / "bare");
  EXPECT_EQ(bare.exitCode, 2);
}

TEST(IgnoreCommandTest, MissingEmptyCorruptAndStaleIgnoreFiles) {
  fs::path tmp = scratchDir("ignore-bad");
  fs::path dir = checkedSmallProject(tmp);
  fs::path ignoreFile = dir / ".code/ignore.xml";
  const std::string all = "3 results in 1 file, 0 ignored\n";
  // In turn an empty file, XML cut off inside an attribute, and bytes that are no XML. Each counts
  // as an empty list, so validate shows the full three results and exits with 1, as for findings,
  // not with 2.
  for (const std::string& content : {std::string(), std::string("<list><item file_name=\"/src/Cart.php"),
                                     std::string("\x01\x02 not xml at all \xff")}) {
    writeFile(ignoreFile, content);
    CliRun validate = runCli({"validate", dir.string()}, tmp / "v");
    EXPECT_EQ(validate.exitCode, 1) << validate.err;
    EXPECT_NE(validate.out.find(all), std::string::npos) << validate.out;
    EXPECT_EQ(runCli({"ignore", "list", dir.string()}, tmp / "l").out, "No ignore entries\n");
    EXPECT_EQ(readWholeFile(ignoreFile), content);  // reading never rewrites it
  }
  // Adding over a damaged file writes a sound one.
  ASSERT_EQ(runCli({"ignore", "add", "src/Cart.php", "other", "block_print_statements", dir.string()}, tmp / "a")
                .exitCode,
            0);
  // Anchored at position 0: the new list starts the file, with nothing of the damaged content
  // before it.
  EXPECT_EQ(readWholeFile(ignoreFile).rfind("  <list>\r\n    <item file_name=\"/src/Cart.php\"", 0), 0u);

  // An entry for a file that is gone is listed as such and matches nothing.
  ASSERT_EQ(runCli({"ignore", "add", "src/Gone.php", "other", "block_print_statements", dir.string()}, tmp / "g")
                .exitCode,
            0);
  CliRun list = runCli({"ignore", "list", dir.string()}, tmp / "stale");
  EXPECT_EQ(list.out,
            "/src/Cart.php  other/block_print_statements\n/src/Gone.php  other/block_print_statements  (file not found)\n");
  // Ignoring one of three results gives 2 shown and 1 ignored; the entry for the absent file
  // changes neither number.
  EXPECT_EQ(runCli({"validate", dir.string()}, tmp / "v2").out,
            "src/Cart.php\n  7:1  Class: Require name format: class cart is not formatted as PascalCase\n"
            "  7:1  File: Require file name and type name check: Class cart <> filename\n\n"
            "2 results in 1 file, 1 ignored\n");
}

TEST(IgnoreCommandTest, ASaveThatFailsIsAnErrorAndLosesNothing) {
  fs::path tmp = scratchDir("ignore-full");
  fs::path dir = checkedSmallProject(tmp);
  ASSERT_EQ(runCli({"ignore", "add", "src/Cart.php", "other", "block_print_statements", dir.string()}, tmp / "a")
                .exitCode,
            0);
  const std::string before = readWholeFile(dir / ".code/ignore.xml");
  // A full disk: no file may grow beyond the present ignore.xml (the messages are shorter).
  qm::testing::RunOptions options;
  // A further entry makes the file longer than this limit, so the save has to fail. The limit is
  // measured after the first add, which therefore runs without one.
  options.fileSizeLimit = static_cast<long>(before.size());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"ignore", "add", "src/Cart.php", "class", "require_name_format", dir.string()},
           {"ignore", dir.string(), "--baseline"}}) {
    std::vector<std::string> all = {"--config", (tmp / "config.ini").string()};
    all.insert(all.end(), args.begin(), args.end());
    // args[1] is "add" in the first round and the absolute project path in the second. The "full-"
    // prefix keeps the joined part relative: with a bare absolute path, operator/ would drop tmp
    // and the run's files would land in the project.
    CliRun run = qm::testing::runProgram(QM_CLI_PATH, all, tmp / ("full-" + args[1]), options);
    EXPECT_EQ(run.exitCode, 2) << args[1] << run.out;
    // The baseline may already fail reading the snapshot; either way the list stays.
    if (args[1] == "add") {
      EXPECT_NE(run.err.find("quillmark ignore add: Error saving file: "), std::string::npos) << run.err;
    }
    EXPECT_EQ(readWholeFile(dir / ".code/ignore.xml"), before);
  }
}

TEST(IgnoreCommandTest, NamesWithMarkupCharactersRoundTrip) {
  fs::path tmp = scratchDir("ignore-names");
  fs::path dir = tmp / "p";
  // The quote, ampersand and angle brackets have to be escaped in the XML attribute; the percent
  // sign, underscore, semicolon and UTF-8 letter go in as they are.
  const std::string name = "src/We\"ird 50% a_b;c&d<e> Caf\xC3\xA9.php";
  writeFile(dir / name, "<?php\n\ndeclare(strict_types=1);\n\nnamespace Shop;\n\nfunction f(): void\n{\n    echo 1;\n}\n");
  ASSERT_EQ(runCli({"check", dir.string(), "--quiet"}, tmp / "check").exitCode, 1);
  ASSERT_EQ(runCli({"ignore", "add", name, "other", "block_print_statements", dir.string()}, tmp / "a").exitCode, 0);
  EXPECT_NE(readWholeFile(dir / ".code/ignore.xml").find("We&quot;ird 50% a_b;c&amp;d&lt;e&gt; Caf\xC3\xA9.php"),
            std::string::npos);
  EXPECT_EQ(runCli({"ignore", "list", dir.string()}, tmp / "l").out, "/" + name + "  other/block_print_statements\n");
  // The mark "(ignored)" proves the round trip: the name read back from the escaped XML equals the
  // path of the result. Without the option validate would leave the line out.
  CliRun validate = runCli({"validate", dir.string(), "--include-ignored"}, tmp / "v");
  EXPECT_NE(validate.out.find("\n  9:5  Other: Block print and echo statements: echo (ignored)\n"),
            std::string::npos)
      << validate.out;
}

}  // namespace
}  // namespace qm::cli::testing
