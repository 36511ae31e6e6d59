/*
 * Maintains the project's ignore entries, each a file, a rule set and a rule. The subcommands add
 * and remove share changeEntry, list prints the entries, and --baseline validates the project and
 * adds entries for the results not yet ignored. All of them open the project first and work on its
 * DataSetIgnore table; changes stay in memory until saveIgnore. File names pass through
 * resultFileName or come straight from results, so both sides compare in the same form.
 */
#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/ignore_cli.h"
#include "cli/output_format.h"
#include "cli/project_cli.h"
#include "cli/validation_cli.h"
#include "rules/code_rule_spec.h"
#include "support/dataset_state.h"

namespace qm::cli {

namespace {

// One object serves the parent command and its subcommands. The parent's directory goes into dir
// and the subcommands' into entryDir, so the two positionals do not overwrite each other.
struct IgnoreOptions {
  std::string dir = ".";
  bool baseline = false;
  std::string fileName;
  std::string setName;
  std::string ruleName;
  std::string entryDir = ".";
  OutputFormat format = OutputFormat::Text;
};

// A rule set and rule that results can carry: any catalogue rule, and in the set
// "structure" also the raw names of the node checks.
std::string checkResultRule(const std::string& groupName, const std::string& ruleName) {
  // The set must be in the catalogue in either case; only the rule check is waived for
  // kStructureSet, so any rule name passes there.
  rules::CodeRuleSpec spec;
  if (!spec.getRuleSet(groupName)) return "Rule set \"" + groupName + "\" not found";
  if (groupName != rules::CodeRuleSpec::kStructureSet && !spec.getRule(groupName, ruleName))
    return "Rule \"" + ruleName + "\" not found in the set \"" + groupName + "\"";
  return {};
}

bool locateEntry(rules::DataSetIgnore& table, const std::string& fileName, const std::string& groupName,
                 const std::string& ruleName) {
  // The filter is switched off so that the search covers the whole table; an entry hidden by it
  // would look absent and be added twice. It stays off afterwards.
  table.setFiltered(false);
  return table.locate("file_name;group_name;rule_name", {Value(fileName), Value(groupName), Value(ruleName)});
}

int changeEntry(const CliContext& context, const IgnoreOptions& options, bool isAdd) {
  const char* command = isAdd ? "ignore add" : "ignore remove";
  OpenedProject opened;
  openProjectFiles(command, options.entryDir, context, opened);
  std::string message = checkResultRule(options.setName, options.ruleName);
  if (!message.empty()) throw commandError(command, message);
  project::AppProject& project = opened.project();
  const std::string fileName = resultFileName(project.dir(), options.fileName);
  // Only for messages, for example "/src/A.php method/max_line_count".
  const std::string entry = fileName + " " + options.setName + "/" + options.ruleName;
  rules::DataSetIgnore& table = project.dataSetIgnore();
  // Besides the answer, the search leaves the table on the entry found, which is the record
  // deleteRecord takes out below.
  bool found = locateEntry(table, fileName, options.setName, options.ruleName);
  // Adding is repeatable: an existing entry counts as success and nothing is saved. Removing an
  // entry that does not exist is an error with exit code 2.
  if (isAdd && found) {
    std::cout << "Already ignored: " << entry << "\n";
    return kExitOk;
  }
  if (!isAdd && !found) throw commandError(command, "No ignore entry for " + entry);
  if (isAdd)
    table.add(fileName, options.setName, options.ruleName);
  else
    table.deleteRecord();
  // Without this the change would be lost when the opened project goes out of scope.
  message = project.saveIgnore();
  if (!message.empty()) throw commandError(command, message);
  std::cout << (isAdd ? "Ignored: " : "No longer ignored: ") << entry << "\n";
  return kExitOk;
}

int listEntries(const CliContext& context, const std::string& dir, OutputFormat format) {
  OpenedProject opened;
  openProjectFiles("ignore list", dir, context, opened);
  project::AppProject& project = opened.project();
  rules::DataSetIgnore& table = project.dataSetIgnore();
  table.setFiltered(false);
  // The field handles are fetched once and give the value of whichever record the loop stands on.
  Field file = table.fieldByName("file_name");
  Field group = table.fieldByName("group_name");
  Field rule = table.fieldByName("rule_name");
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (table.first(); !table.eof(); table.next()) {
    // Takes the error of a failed lookup, so a path that cannot be examined is listed as not found
    // instead of ending the listing.
    std::error_code ec;
    // An entry for a file that is gone matches nothing until the file comes back.
    bool exists = std::filesystem::exists(project.dir() + file.asString(), ec);
    if (format == OutputFormat::Json)
      entries.push_back(
          {{"file", file.asString()}, {"set", group.asString()}, {"rule", rule.asString()}, {"fileFound", exists}});
    else
      std::cout << file.asString() << "  " << group.asString() << "/" << rule.asString()
                << (exists ? "" : "  (file not found)") << "\n";
  }
  if (format == OutputFormat::Json)
    std::cout << entries.dump(2) << "\n";
  else if (table.recordCount() == 0)
    std::cout << "No ignore entries\n";
  return kExitOk;
}

}  // namespace

// Works in a fixed order: cut the project root, drop leading "./", turn "." into the root, add the
// leading "/", strip trailing ones. With the project "/work/shop", "/work/shop/src/" becomes
// "/src/" and then "/src"; "./" becomes empty and then "/". An absolute path elsewhere keeps its
// directories.
std::string resultFileName(const std::string& projectDir, const std::string& given) {
  std::string name = given;
  const std::string root = projectDir + "/";
  // Comparing with the slash included keeps a sibling such as "/work/shop2/A.php" from matching
  // "/work/shop". Cutting only projectDir's length leaves that slash as the leading one.
  if (name.rfind(root, 0) == 0) name = name.substr(projectDir.size());
  while (name.rfind("./", 0) == 0) name = name.substr(2);
  if (name == ".") name = "/";
  if (name.empty() || name.front() != '/') name = "/" + name;
  // A folder names itself without a trailing "/", as its results do.
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

int runBaseline(const CliContext& context, const std::string& dir) {
  OpenedProject opened;
  openProjectFiles("ignore --baseline", dir, context, opened);
  ValidationReport report;
  validateOpenedProject("ignore --baseline", opened, {}, false, report);
  rules::DataSetIgnore& table = opened.project().dataSetIgnore();
  int added = 0;
  int results = 0;
  for (const auto& f : report.findings) {
    // Results already ignored are neither counted nor given an entry.
    if (f.isIgnored) continue;
    ++results;
    // The search also sees entries added earlier in this loop, so three results of one rule in one
    // file raise results to 3 but added only to 1.
    if (locateEntry(table, f.fileName, f.groupName, f.ruleName)) continue;
    table.add(f.fileName, f.groupName, f.ruleName);
    ++added;
  }
  // With nothing new the ignore file is not written at all.
  if (added > 0) {
    std::string message = opened.project().saveIgnore();
    if (!message.empty()) throw commandError("ignore --baseline", message);
  }
  std::cout << "Added " << added << (added == 1 ? " ignore entry" : " ignore entries") << " for " << results
            << (results == 1 ? " result" : " results") << "\n";
  return kExitOk;
}

void registerIgnoreCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("ignore", "Ignore results of a rule in a file (ignore.xml), or take every current "
                                           "result as the baseline with --baseline");
  auto options = std::make_shared<IgnoreOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  cmd->add_flag("--baseline", options->baseline,
                "Validate and add an ignore entry for every current result, so only new findings show");
  // None or one subcommand: none is needed for --baseline, and two at once are refused at parsing.
  cmd->require_subcommand(0, 1);

  // Both subcommands take the same arguments. Their callbacks copy isAdd, because the loop
  // variable is gone by the time they run.
  for (bool isAdd : {true, false}) {
    auto* sub = cmd->add_subcommand(isAdd ? "add" : "remove",
                                    isAdd ? "Ignore the results of RULE of SET in FILE" : "Remove an ignore entry");
    sub->add_option("file", options->fileName, "File as the results name it, relative to the project root")
        ->required();
    sub->add_option("set", options->setName, "Rule set, e.g. method")->required();
    sub->add_option("rule", options->ruleName, "Rule, e.g. max_line_count")->required();
    sub->add_option("dir", options->entryDir, "Project directory (default: the current folder)");
    sub->callback([options, &context, isAdd] { context.exitCode = changeEntry(context, *options, isAdd); });
  }
  auto* list = cmd->add_subcommand("list", "List the ignore entries");
  list->add_option("dir", options->entryDir, "Project directory (default: the current folder)");
  addFormatOption(*list, options->format);
  list->footer("JSON: an array of entries, each with file, set, rule and fileFound (false when the file is gone).");
  list->callback([options, &context] { context.exitCode = listEntries(context, options->entryDir, options->format); });

  cmd->callback([cmd, options, &context] {
    // CLI11 runs this callback after the subcommand's own, so without the early return a finished
    // add, remove or list would end in the error below.
    if (!cmd->get_subcommands().empty()) return;
    if (!options->baseline)
      throw commandError("ignore", "give add, remove or list, or --baseline (see quillmark ignore --help)");
    context.exitCode = runBaseline(context, options->dir);
  });
}

}  // namespace qm::cli
