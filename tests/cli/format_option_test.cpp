/*
 * Runs commands with --format json and checks the result against their text form or against fixed
 * values. For tokens, summary and the example structure the text is rebuilt from the parsed JSON
 * and the strings are compared, so a difference on either side shows. Within a test the runs build
 * on each other: a check, a changed rule, an ignore entry or an edited structure file shapes what
 * later runs print, so their order matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "validation_cli_support.h"

namespace qm::cli::testing {
namespace {

using Json = nlohmann::json;

// Splits at '\n' and drops it, so a final newline adds no empty last element, while a blank line
// in the middle still counts. A heading and three rows give four elements.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Fills up to a width of 8 and never cuts: "open_tag" has exactly 8 characters and comes back
// unchanged, so its content follows with no space between.
std::string padded(const std::string& value) { return value.size() < 8 ? value + std::string(8 - value.size(), ' ') : value; }

// The example tree in the text form: two spaces a level, then "name [type]".
void appendTreeText(const Json& nodes, int level, std::string& out) {
  // A node's line comes before those of its children. The nodes are const, where operator[] needs
  // the key to exist, so a leaf must carry "children" too; an empty array there ends the
  // recursion.
  for (const auto& node : nodes) {
    out += std::string(static_cast<size_t>(level) * 2, ' ') + node["name"].get<std::string>() + " [" +
           node["type"].get<std::string>() + "]\n";
    appendTreeText(node["children"], level + 1, out);
  }
}

TEST(FormatOptionTest, TokensAsJsonHoldWhatTheTextShows) {
  fs::path tmp = scratchDir("format-tokens");
  fs::path file = tmp / "small.php";
  // The lone byte E9 is Latin-1 and not valid UTF-8. The comment token holds a line break, so the
  // text cannot be split into tokens by line; the comparison goes from JSON to text instead.
  writeFile(file, "<?php\n$a = 'caf\xE9';\n/* two\nlines */\n");
  CliRun text = runCli({"tokens", file.string()}, tmp / "text");
  CliRun json = runCli({"tokens", file.string(), "--format", "json"}, tmp / "json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  Json tokens = Json::parse(json.out);
  ASSERT_TRUE(tokens.is_array());
  std::string rebuilt;
  for (const auto& t : tokens)
    rebuilt += padded(std::to_string(t["line"].get<int>())) + padded(std::to_string(t["column"].get<int>())) +
               padded(t["type"].get<std::string>()) + t["content"].get<std::string>() + "\r\n";
  EXPECT_EQ(rebuilt, text.out);
  EXPECT_EQ(tokens[0]["type"], "open_tag");
  EXPECT_NE(json.out.find("caf\xC3\xA9"), std::string::npos) << json.out;  // UTF-8, as the text is
}

TEST(FormatOptionTest, ParseTakesJsonAsFormatOrAsTheOldFlag) {
  fs::path tmp = scratchDir("format-parse");
  fs::path file = tmp / "a.php";
  writeFile(file, "<?php\nclass A { public function f(): int { return 1; } }\n");
  CliRun format = runCli({"parse", "--format", "json", file.string()}, tmp / "format");
  CliRun alias = runCli({"parse", "--json", file.string()}, tmp / "alias");
  ASSERT_EQ(format.exitCode, 0) << format.err;
  EXPECT_EQ(format.out, alias.out);
  EXPECT_EQ(Json::parse(format.out)["spaceList"][0]["classList"][0]["name"], "A");
  EXPECT_EQ(runCli({"parse", "--format", "text", file.string()}, tmp / "text").out.rfind("CSFile\n", 0), 0u);

  CliRun unknown = runCli({"parse", "--format", "xml", file.string()}, tmp / "xml");
  // An unknown format is a usage error: exit code 2, the option named on stderr, and nothing on
  // stdout that a reader of JSON might take for a result.
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("--format"), std::string::npos) << unknown.err;
  CliRun help = runCli({"parse", "--help"}, tmp / "help");
  EXPECT_NE(help.out.find("--format"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Same as --format json"), std::string::npos) << help.out;
}

TEST(FormatOptionTest, ProjectListsAsJsonAgreeWithTheirText) {
  fs::path tmp = scratchDir("format-project");
  fs::path shop = copyShopWithProject(tmp);
  // Has to come first: the check leaves the snapshot that the summary further down reads.
  ASSERT_EQ(runCli({"check", shop.string(), "--quiet"}, tmp / "check").exitCode, 1);
  ASSERT_EQ(runCli({"rules", "set", "method", "max_line_count", "200", shop.string()}, tmp / "set").exitCode, 0);
  ASSERT_EQ(runCli({"ignore", "add", "src/Gone.php", "other", "block_print_statements", shop.string()}, tmp / "gone")
                .exitCode,
            0);

  // The rules: one entry per row of the table below its heading.
  CliRun rulesText = runCli({"rules", shop.string()}, tmp / "rules-text");
  Json rules = Json::parse(runCli({"rules", shop.string(), "--format", "json"}, tmp / "rules-json").out);
  ASSERT_EQ(rules.size() + 1, lines(rulesText.out).size());
  // Counted because the checks inside the loop would pass unnoticed if no rule were marked as
  // changed.
  int changed = 0;
  for (const auto& r : rules)
    if (r["changed"].get<bool>()) {
      ++changed;
      EXPECT_EQ(r["set"].get<std::string>() + "/" + r["rule"].get<std::string>(), "method/max_line_count");
      EXPECT_EQ(r["value"], "200");
      EXPECT_EQ(r["default"], "1000");
    }
  EXPECT_EQ(changed, 1);

  CliRun ignore = runCli({"ignore", "list", shop.string(), "--format", "json"}, tmp / "ignore");
  EXPECT_EQ(ignore.exitCode, 0) << ignore.err;
  // The path given as src/Gone.php comes back with a leading slash, and the entry is kept although
  // there is no such file.
  EXPECT_EQ(Json::parse(ignore.out),
            Json::parse(R"([{"file": "/src/Gone.php", "set": "other", "rule": "block_print_statements",
                             "fileFound": false}])"));

  CliRun summaryText = runCli({"summary", shop.string()}, tmp / "summary-text");
  Json summary = Json::parse(runCli({"summary", shop.string(), "--format", "json"}, tmp / "summary-json").out);
  std::vector<std::string> table = lines(summaryText.out);
  // ASSERT, not EXPECT: the loop reads table[i + 1], which stays in range because the table has
  // one line more than the JSON has entries.
  ASSERT_EQ(summary.size() + 1, table.size());
  for (size_t i = 0; i < summary.size(); ++i) {
    char row[128];
    // The name fills 20 characters and three numbers fill 10 each after a space: 20 + 3 * 11 = 53.
    // A longer name widens the row, and snprintf cuts it off at the 128 bytes rather than writing
    // past them.
    std::snprintf(row, sizeof row, "%-20s %10lld %10lld %10lld", summary[i]["name"].get<std::string>().c_str(),
                  summary[i]["total"].get<long long>(), summary[i]["project"].get<long long>(),
                  summary[i]["vendor"].get<long long>());
    EXPECT_EQ(table[i + 1], row);
  }

  // The structure: the example tree nests as the text indents it; a sound definition has no errors.
  CliRun exampleText = runCli({"structure", "example", shop.string()}, tmp / "example-text");
  Json example = Json::parse(runCli({"structure", "example", shop.string(), "--format", "json"}, tmp / "ex").out);
  std::string rebuilt;
  appendTreeText(example, 0, rebuilt);
  EXPECT_EQ(rebuilt, exampleText.out);
  EXPECT_EQ(example.size(), 1u);
  EXPECT_EQ(Json::parse(runCli({"structure", "check", shop.string(), "--format", "json"}, tmp / "ok").out),
            Json::array());
  // The sound definition has to be checked before this edit. Now a node uses a parameter that is
  // not defined, which turns the empty array into one error and the exit code into 1.
  editFile(shop / ".code/structure.xml", "name=\"[module]\"", "name=\"[modul]\"");
  CliRun check = runCli({"structure", "check", shop.string(), "--format", "json"}, tmp / "errors");
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(Json::parse(check.out),
            Json::parse(R"([{"path": "/root/src/[modul]", "message": "Param [modul] is not defined"}])"));
}

TEST(FormatOptionTest, ImportReportsAsJsonWhatItsStatsSay) {
  fs::path tmp = scratchDir("format-import");
  fs::path shop = copyShopWithProject(tmp);
  // No --yes is needed, as this is the first import of the copy and there is no valid snapshot to
  // replace.
  CliRun full = runCli({"import", shop.string(), "--format", "json", "--stats"}, tmp / "full");
  ASSERT_EQ(full.exitCode, 1) << full.err;  // the example's broken file
  Json report = Json::parse(full.out);
  EXPECT_EQ(report["result"], "ready");
  EXPECT_EQ(report["full"], true);
  EXPECT_EQ(report["errorFiles"], 1);
  EXPECT_GT(report["files"].get<int>(), 1);
  // Each table's count as the --stats lines give it, and every phase's time.
  for (const auto& [table, n] : report["rowsWritten"].items())
    EXPECT_NE(full.err.find("  " + table + ": " + std::to_string(n.get<long long>()) + "\n"), std::string::npos)
        << table << "\n" << full.err;
  // A file with an error counts in "files" but gets no row in the file table.
  EXPECT_EQ(report["rowsWritten"]["file"], report["files"].get<int>() - report["errorFiles"].get<int>());
  // A phase absent from the object would read as null, and get<long long> on null throws, so the
  // loop also proves that the seven keys exist.
  for (const char* phase :
       {"findingFiles", "readingFiles", "directoryTotals", "nodeTree", "dependencies", "dependencyCounts", "total"})
    EXPECT_GE(report["timesMs"][phase].get<long long>(), 0) << phase;

  // Quiet silences progress and messages, not the object asked for.
  writeFile(shop / "src/Fresh.php", "<?php\nclass Fresh {}\n");
  CliRun update = runCli({"import", shop.string(), "--update", "--quiet", "--format", "json"}, tmp / "update");
  ASSERT_EQ(update.exitCode, 0) << update.err;
  EXPECT_EQ(update.err, "");
  Json updated = Json::parse(update.out);
  EXPECT_EQ(updated["full"], false);
  EXPECT_EQ(updated["files"], 1);
  EXPECT_EQ(updated["rowsWritten"]["file"], 1);
}

TEST(FormatOptionTest, ConfigAsJsonShowsWhetherAPasswordIsSetButNeverIt) {
  fs::path tmp = scratchDir("format-config");
  // tmp itself is the run folder here, and its config.ini is the settings file. The saving run
  // below names the same path, so the last run reads back what was saved.
  CliRun shown = runCli({"config", "--format", "json"}, tmp);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  Json settings = Json::parse(shown.out);
  EXPECT_EQ(settings["store"], "embedded");
  EXPECT_EQ(settings["saved"], false);
  EXPECT_EQ(settings["passwordSet"], false);
  EXPECT_EQ(settings["configFile"], (tmp / "config.ini").string());
  EXPECT_FALSE(fs::exists(tmp / "config.ini"));

  qm::testing::RunOptions withPassword;
  withPassword.input = "hunter2-secret\n";
  CliRun set = qm::testing::runProgram(QM_CLI_PATH,
                                       {"--config", (tmp / "config.ini").string(), "config", "--host", "db.example",
                                        "--port", "3310", "--password-stdin", "--format", "json"},
                                       tmp, withPassword);
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out.find("hunter2-secret"), std::string::npos);
  Json changed = Json::parse(set.out);
  EXPECT_EQ(changed["saved"], true);
  EXPECT_EQ(changed["store"], "server");
  EXPECT_EQ(changed["host"], "db.example");
  EXPECT_EQ(changed["port"], 3310);
  EXPECT_EQ(changed["passwordSet"], true);
  // "saved" tells whether this run wrote the file, not whether one exists, so the expected object
  // is the earlier answer with that field turned to false.
  EXPECT_EQ(Json::parse(runCli({"config", "--format", "json"}, tmp).out), [&] {
    Json again = changed;
    again["saved"] = false;
    return again;
  }());
}

}  // namespace
}  // namespace qm::cli::testing
