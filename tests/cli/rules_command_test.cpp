/*
 * Drives the quillmark program from outside to pin down how code rules are set, listed, read from
 * .code/coderules.xml and explained by the help. The tests compare exit codes, messages and the
 * text of the XML file: 0 stands for success, 1 for a validation with findings and 2 for a
 * refusal. Runs within a test work on one project on disk, so their order matters: what one run
 * saves is what the next one reads. The help test needs no project.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validation_cli_support.h"

namespace qm::cli::testing {
namespace {

// One "rules set" call and its expected outcome. The exit code also picks the stream to compare:
// stdout for 0, otherwise stderr, where the test itself adds the command prefix and the final
// newline.
struct SetCase {
  std::vector<std::string> args;  // set, rule, value
  int exitCode;
  std::string text;  // the line on stdout (exit 0) or the message after "quillmark rules set: "
};

TEST(RulesCommandTest, SetChecksTheValueAgainstTheRuleAndSaves) {
  fs::path tmp = scratchDir("rules-set");
  fs::path dir = writeSmallProject(tmp / "p");
  ASSERT_EQ(runCli({"init", dir.string(), "--yes"}, tmp / "init").exitCode, 0);
  // The order of the cases is part of the test, as an accepted call saves its value for the next
  // one. max_line_count goes 1000 -> 200 -> 0, so the second message must show 200 as the old
  // value. 0 and 10001 lie at the edges of the range 0 to 10000, one just inside and one just
  // outside.
  const std::vector<SetCase> cases = {
      {{"method", "max_line_count", "200"}, 0, "method/max_line_count: 1000 -> 200"},
      {{"method", "max_line_count", "0"}, 0, "method/max_line_count: 200 -> 0"},
      {{"method", "max_line_count", "10001"}, 2,
       "Value \"10001\" is not valid for method/max_line_count: a whole number from 0 to 10000 (0: rule not used)"},
      {{"method", "max_line_count", "-1"}, 2,
       "Value \"-1\" is not valid for method/max_line_count: a whole number from 0 to 10000 (0: rule not used)"},
      {{"file", "block_close_tag", "no"}, 0, "file/block_close_tag: yes -> no"},
      {{"file", "block_close_tag", "2"}, 2, "Value \"2\" is not valid for file/block_close_tag: yes or no"},
      {{"class", "require_name_format", "snake_case"}, 0, "class/require_name_format: 2 PascalCase -> 4 snake_case"},
      {{"class", "require_name_format", "1"}, 2,
       "Value \"1\" is not valid for class/require_name_format: one of 0 (none), 2 (PascalCase), 3 (camelCase), 4 "
       "(snake_case), 5 (ALL_CAPS)"},
      {{"File", "max_line_count", "5"}, 2, "Rule set \"File\" not found"},
      {{"namespace", "max_name_word_count", "5"}, 2, "Rule \"max_name_word_count\" not found in the set \"namespace\""},
      {{"structure", "node_is_wrong_type", "1"}, 2,
       "The rules of the set \"structure\" report the structure validation and take no value"},
  };
  int n = 0;
  for (const SetCase& c : cases) {
    std::vector<std::string> args = {"rules", "set"};
    // The project folder goes last, after the set, the rule and the value.
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.string());
    CliRun run = runCli(args, tmp / ("run" + std::to_string(++n)));
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1] << " " << c.args[2] << "\n" << run.err;
    if (c.exitCode == 0)
      EXPECT_EQ(run.out, c.text + "\n");
    else
      EXPECT_EQ(run.err, "quillmark rules set: " + c.text + "\n");
  }
  // The method set's max_line_count ends at 0, since the later 10001 and -1 were refused. The
  // searched texts include the indentation and the CRLF line ends, so a change to either in the
  // writer fails here.
  std::string xml = readWholeFile(dir / ".code/coderules.xml");
  EXPECT_NE(xml.find("  <group name=\"method\">\r\n"), std::string::npos);
  EXPECT_NE(xml.find("    <rule name=\"max_line_count\">0</rule>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("    <rule name=\"max_line_count\">1000</rule>\r\n"), std::string::npos);  // the file set's
  EXPECT_NE(xml.find("    <rule name=\"require_name_format\">4</rule>\r\n"), std::string::npos);

  CliRun list = runCli({"rules", dir.string()}, tmp / "list");
  EXPECT_EQ(list.exitCode, 0);
  std::vector<std::string> changed;
  // Collects the lines that start with the mark "*", with the padding spaces cut from their end.
  // Three rules were changed, so three lines are expected, although method/max_line_count was set
  // twice.
  for (size_t start = 0; start < list.out.size();) {
    size_t end = list.out.find('\n', start);
    std::string line = list.out.substr(start, end - start);
    if (line.rfind("*", 0) == 0) changed.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    start = end + 1;
  }
  ASSERT_EQ(changed.size(), 3u) << list.out;
  // The listing has its own order: the file set's rule comes first, although method/max_line_count
  // was changed before it.
  EXPECT_NE(changed[0].find("block_close_tag"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(list.out.rfind("   Set ", 0), 0u) << list.out;
}

// Separates two kinds of bad rule file: one with unknown names or values out of range still loads,
// while one with a value that is no number is refused with exit code 2.
TEST(RulesCommandTest, BadConfigurationFilesAreReportedOrFlagged) {
  fs::path tmp = scratchDir("rules-bad");
  fs::path dir = writeSmallProject(tmp / "p");
  // check creates the project and the snapshot that the later validate needs; exit code 1 means
  // that it ran and found something.
  ASSERT_EQ(runCli({"check", dir.string(), "--quiet"}, tmp / "check").exitCode, 1);
  // Unknown sets and rules are left out; stored values a rule cannot take are flagged.
  writeFile(dir / ".code/coderules.xml",
            "<config>\r\n  <group name=\"nope\">\r\n    <rule name=\"x\">1</rule>\r\n  </group>\r\n"
            "  <group name=\"file\">\r\n    <rule name=\"block_close_tag\">7</rule>\r\n"
            "    <rule name=\"unknown_rule\">1</rule>\r\n  </group>\r\n  <group name=\"class\">\r\n"
            "    <rule name=\"require_name_format\">9</rule>\r\n  </group>\r\n</config>\r\n");
  CliRun list = runCli({"rules", dir.string()}, tmp / "list");
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("7 (out of range)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("9 (out of range)"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("unknown_rule"), std::string::npos);
  // Exit code 1, not 2: the flagged values do not stop the run, and there are still findings to
  // report.
  CliRun validate = runCli({"validate", dir.string()}, tmp / "validate");
  EXPECT_EQ(validate.exitCode, 1) << validate.err;

  // A value that is not a number: every command that reads the file refuses, naming it.
  const std::string broken = "<config>\r\n  <group name=\"file\">\r\n    <rule name=\"max_line_count\">lots</rule>\r\n"
                             "  </group>\r\n</config>\r\n";
  writeFile(dir / ".code/coderules.xml", broken);
  // "rules set" is refused too, although 5 is a valid value for the very rule that is broken. The
  // command cannot be used to repair such a file.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"rules", dir.string()}, {"rules", "set", "file", "max_line_count", "5", dir.string()},
           {"validate", dir.string()}}) {
    CliRun run = runCli(args, tmp / ("broken" + std::to_string(args.size())));
    EXPECT_EQ(run.exitCode, 2) << args[0];
    EXPECT_NE(run.err.find("coderules.xml"), std::string::npos) << run.err;
  }
  // Compares the whole text, so a "rules set" that failed but still rewrote the file would be
  // noticed.
  EXPECT_EQ(readWholeFile(dir / ".code/coderules.xml"), broken);
}

// Covers both ways to name a rule: with its set, the set's title comes first, as in "Method: Max
// line count"; the bare name gives the rule's title alone.
TEST(RulesCommandTest, HelpPrintsARuleAsPlainText) {
  fs::path tmp = scratchDir("rules-help");
  CliRun help = runCli({"rules", "help", "method/max_line_count"}, tmp / "help");
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Method: Max line count\n\n", 0), 0u) << help.out;
  // Only "<" is searched for, because ">" can be real text, as in the title "Block PHP close tag -
  // ?>" below.
  EXPECT_EQ(help.out.find('<'), std::string::npos) << help.out;  // no markup
  CliRun bare = runCli({"rules", "help", "block_close_tag"}, tmp / "bare");
  EXPECT_EQ(bare.exitCode, 0);
  EXPECT_EQ(bare.out.rfind("Block PHP close tag - ?>\n\n", 0), 0u) << bare.out;
  CliRun unknown = runCli({"rules", "help", "no_such_rule"}, tmp / "unknown");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "quillmark rules help: help not found for rule no_such_rule\n");
  // The set and the rule must fit together: the namespace set has no max_name_word_count, so the
  // call fails like one for an unknown rule.
  CliRun wrongSet = runCli({"rules", "help", "namespace/max_name_word_count"}, tmp / "wrong-set");
  EXPECT_EQ(wrongSet.exitCode, 2);
}

}  // namespace
}  // namespace qm::cli::testing
