#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli_context.h"
#include "cli/ignore_cli.h"
#include "cli/project_cli.h"
#include "cli/validation_cli.h"
#include "rules/code_rule_spec.h"
#include "support/dataset_state.h"

namespace qm::cli {

namespace {

struct IgnoreOptions {
  std::string dir = ".";
  bool baseline = false;
  std::string fileName;
  std::string setName;
  std::string ruleName;
  std::string entryDir = ".";
};

// A rule set and rule that results can carry: any catalogue rule, and in the set
// "structure" also the raw names of the node checks.
std::string checkResultRule(const std::string& groupName, const std::string& ruleName) {
  rules::CodeRuleSpec spec;
  if (!spec.getRuleSet(groupName)) return "Rule set \"" + groupName + "\" not found";
  if (groupName != rules::CodeRuleSpec::kStructureSet && !spec.getRule(groupName, ruleName))
    return "Rule \"" + ruleName + "\" not found in the set \"" + groupName + "\"";
  return {};
}

bool locateEntry(rules::DataSetIgnore& table, const std::string& fileName, const std::string& groupName,
                 const std::string& ruleName) {
  table.setFiltered(false);
  return table.locate("file_name;group_name;rule_name", {Value(fileName), Value(groupName), Value(ruleName)});
}

int changeEntry(CliContext& context, const IgnoreOptions& options, bool isAdd) {
  const char* command = isAdd ? "ignore add" : "ignore remove";
  OpenedProject opened;
  std::string message = openProjectFiles(options.entryDir, context, opened);
  if (message.empty()) message = checkResultRule(options.setName, options.ruleName);
  if (!message.empty()) {
    failUsage(context, command, message);
    return kExitUsage;
  }
  project::AppProject& project = opened.project();
  const std::string fileName = resultFileName(project.dir(), options.fileName);
  const std::string entry = fileName + " " + options.setName + "/" + options.ruleName;
  rules::DataSetIgnore& table = project.dataSetIgnore();
  bool found = locateEntry(table, fileName, options.setName, options.ruleName);
  if (isAdd && found) {
    std::cout << "Already ignored: " << entry << "\n";
    return kExitOk;
  }
  if (!isAdd && !found) {
    failUsage(context, command, "No ignore entry for " + entry);
    return kExitUsage;
  }
  if (isAdd)
    table.add(fileName, options.setName, options.ruleName);
  else
    table.deleteRecord();
  message = project.saveIgnore();
  if (!message.empty()) {
    failUsage(context, command, message);
    return kExitUsage;
  }
  std::cout << (isAdd ? "Ignored: " : "No longer ignored: ") << entry << "\n";
  return kExitOk;
}

int listEntries(CliContext& context, const std::string& dir) {
  OpenedProject opened;
  std::string message = openProjectFiles(dir, context, opened);
  if (!message.empty()) {
    failUsage(context, "ignore list", message);
    return kExitUsage;
  }
  project::AppProject& project = opened.project();
  rules::DataSetIgnore& table = project.dataSetIgnore();
  table.setFiltered(false);
  if (table.recordCount() == 0) {
    std::cout << "No ignore entries\n";
    return kExitOk;
  }
  Field file = table.fieldByName("file_name");
  Field group = table.fieldByName("group_name");
  Field rule = table.fieldByName("rule_name");
  for (table.first(); !table.eof(); table.next()) {
    std::error_code ec;
    // An entry for a file that is gone matches nothing until the file comes back.
    bool exists = std::filesystem::exists(project.dir() + file.asString(), ec);
    std::cout << file.asString() << "  " << group.asString() << "/" << rule.asString()
              << (exists ? "" : "  (file not found)") << "\n";
  }
  return kExitOk;
}

}  // namespace

std::string resultFileName(const std::string& projectDir, const std::string& given) {
  std::string name = given;
  const std::string root = projectDir + "/";
  if (name.rfind(root, 0) == 0) name = name.substr(projectDir.size());
  while (name.rfind("./", 0) == 0) name = name.substr(2);
  if (name == ".") name = "/";
  if (name.empty() || name.front() != '/') name = "/" + name;
  // A folder names itself without a trailing "/", as its results do.
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

int runBaseline(CliContext& context, const std::string& dir) {
  OpenedProject opened;
  std::string message = openProjectFiles(dir, context, opened);
  if (!message.empty()) {
    failUsage(context, "ignore --baseline", message);
    return kExitUsage;
  }
  ValidationReport report;
  int code = validateOpenedProject("ignore --baseline", opened, {}, false, report);
  if (code != kExitOk) return code;
  rules::DataSetIgnore& table = opened.project().dataSetIgnore();
  int added = 0;
  int results = 0;
  for (const auto& f : report.findings) {
    if (f.isIgnored) continue;
    ++results;
    if (locateEntry(table, f.fileName, f.groupName, f.ruleName)) continue;
    table.add(f.fileName, f.groupName, f.ruleName);
    ++added;
  }
  if (added > 0) {
    message = opened.project().saveIgnore();
    if (!message.empty()) {
      failUsage(context, "ignore --baseline", message);
      return kExitUsage;
    }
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
  cmd->require_subcommand(0, 1);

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
  list->callback([options, &context] { context.exitCode = listEntries(context, options->entryDir); });

  cmd->callback([cmd, options, &context] {
    if (!cmd->get_subcommands().empty()) return;
    if (!options->baseline)
      return failUsage(context, "ignore", "give add, remove or list, or --baseline (see quillmark ignore --help)");
    context.exitCode = runBaseline(context, options->dir);
  });
}

}  // namespace qm::cli
