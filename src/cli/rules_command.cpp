/*
 * Implements the rules command: list the configuration, change one value, or print a rule's help.
 * The catalogue in CodeRuleSpec supplies names, labels and defaults, while the opened project's
 * table holds the stored values, so listing and setting join the two by set and rule name. The
 * callbacks open the project first, except for help, which needs no project. Parsed arguments sit
 * in one shared RulesOptions, and results reach the caller through context.exitCode.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/output_format.h"
#include "cli/project_cli.h"
#include "cli/rule_setting.h"
#include "rules/code_rule_spec.h"
#include "rules/rule_help.h"

namespace qm::cli {

namespace {

struct RulesOptions {
  std::string dir = ".";
  std::string setName;
  std::string ruleName;
  std::string value;
  // Kept apart from dir because the parent command and its set subcommand both declare a directory
  // argument.
  std::string setDir = ".";
  std::string helpRule;
  OutputFormat format = OutputFormat::Text;
};

// Measures in a first pass and prints in a second, since a column's width depends on its longest
// cell. Widths count bytes. With "method" as the longest cell, "class" gets 6 - 5 + 2 = 3 spaces,
// and the last cell of a row gets none.
void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) {
      // Grows on demand, so rows may differ in length.
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    std::cout << line << "\n";
  }
}

// Every configurable rule: set, rule, label, value and default; "*" marks a value that
// differs from the default.
int listRules(project::AppProject& project, OutputFormat format) {
  rules::CodeRuleSpec spec;
  auto& table = project.dataSetValidationRule();
  std::vector<std::vector<std::string>> rows = {{" ", "Set", "Rule", "Label", "Value", "Default"}};
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& set : spec.ruleSetList()) {
    if (set->name == rules::CodeRuleSpec::kStructureSet) continue;
    for (const auto& rule : set->ruleList) {
      std::int32_t value = table.getRuleValue(set->name, rule->name, rule->defaultValue);
      std::string valueText = ruleValueText(*rule, value);
      std::string defaultText = ruleValueText(*rule, rule->defaultValue);
      // "changed" compares the numbers rather than their texts, and the star in the table uses the
      // same test.
      list.push_back({{"set", set->name},
                      {"rule", rule->name},
                      {"label", rule->text},
                      {"value", valueText},
                      {"default", defaultText},
                      {"changed", value != rule->defaultValue}});
      rows.push_back({value != rule->defaultValue ? "*" : " ", set->name, rule->name, rule->text, valueText,
                      defaultText});
    }
  }
  if (format == OutputFormat::Json)
    std::cout << list.dump(2) << "\n";
  else
    printTable(rows);
  return kExitOk;
}

int setRule(project::AppProject& project, const RulesOptions& options) {
  rules::CodeRuleSpec spec;
  std::string error;
  const rules::CodeRule* rule = findConfigurableRule(spec, options.setName, options.ruleName, error);
  std::int32_t value = 0;
  const std::string id = options.setName + "/" + options.ruleName;
  // An unknown rule leaves its message in error and skips parsing, so both failures meet in the
  // next check; past that check rule is not null.
  if (rule) error = parseRuleValue(*rule, id, options.value, value);
  if (!error.empty()) throw commandError("rules set", error);
  auto& table = project.dataSetValidationRule();
  // Read before the table changes, as the closing line prints the old and new values.
  std::int32_t before = table.getRuleValue(options.setName, options.ruleName, rule->defaultValue);
  table.setRuleValue(options.setName, options.ruleName, value);
  error = project.saveValidationConfig();
  if (!error.empty()) throw commandError("rules set", error);
  std::cout << id << ": " << ruleValueText(*rule, before) << " -> " << ruleValueText(*rule, value) << "\n";
  return kExitOk;
}

// The help of "set/rule" or of a rule name alone, as plain text under its label.
int printHelp(const std::string& given) {
  rules::CodeRuleSpec spec;
  std::string group;
  std::string rule = given;
  // Splits at the first slash: "method/max_line_count" gives group "method" and rule
  // "max_line_count". Without a slash, group stays empty and the set checks are skipped.
  if (size_t slash = given.find('/'); slash != std::string::npos) {
    group = given.substr(0, slash);
    rule = given.substr(slash + 1);
    std::string error;
    if (!spec.getRuleSet(group)) error = "Rule set \"" + group + "\" not found";
    else if (!spec.getRule(group, rule)) error = "Rule \"" + rule + "\" not found in the set \"" + group + "\"";
    if (!error.empty()) throw commandError("rules help", error);
  }
  // For a rule without help, the result of ruleHelpText serves as the error message.
  if (!rules::hasRuleHelp(rule)) throw commandError("rules help", rules::ruleHelpText(rule));
  // The heading: the label of the named set's rule, or of the first set that has the rule.
  std::string heading = rule;
  for (const auto& set : spec.ruleSetList()) {
    if (!group.empty() && set->name != group) continue;
    if (const rules::CodeRule* r = set->ruleList.getRuleByName(rule)) {
      // A named group puts the set's label in front, telling apart rules that share a name across
      // sets.
      heading = (group.empty() ? r->text : set->text + ": " + r->text);
      break;
    }
  }
  std::cout << heading << "\n\n" << rules::ruleHelpText(rule);
  // Adds a line end if the text lacks one, so the shell prompt starts on a new line.
  if (std::string text = rules::ruleHelpText(rule); text.empty() || text.back() != '\n') std::cout << "\n";
  return kExitOk;
}

}  // namespace

void registerRulesCommand(CLI::App& app, CliContext& context) {
  auto* cmd = app.add_subcommand("rules", "List the rule configuration of a project (value and default of every rule)");
  auto options = std::make_shared<RulesOptions>();
  cmd->add_option("dir", options->dir, "Project directory (default: the current folder)");
  addFormatOption(*cmd, options->format);
  cmd->footer(
      "JSON: an array of the rules, each with set, rule, label, value, default and changed (true when the value "
      "differs from the default).");
  // Zero subcommands are allowed because plain "rules" is the listing.
  cmd->require_subcommand(0, 1);

  auto* set = cmd->add_subcommand("set", "Change the value of one rule and save coderules.xml");
  set->add_option("set", options->setName, "Rule set, e.g. method")->required();
  set->add_option("rule", options->ruleName, "Rule, e.g. max_line_count")->required();
  set->add_option("value", options->value, "yes/no, a limit from 0 to 10000 (0: not used), or an option key or name")
      ->required();
  set->add_option("dir", options->setDir, "Project directory (default: the current folder)");
  set->callback([options, &context] {
    OpenedProject opened;
    openProjectFiles("rules set", options->setDir, context, opened);
    context.exitCode = setRule(opened.project(), *options);
  });


  auto* help = cmd->add_subcommand("help", "Print the help text of a rule (SET/RULE, or RULE alone)");
  help->add_option("rule", options->helpRule, "The rule, e.g. method/max_line_count or max_line_count")->required();
  help->callback([options, &context] { context.exitCode = printHelp(options->helpRule); });

  cmd->callback([cmd, options, &context] {
    // CLI11 runs the parent's callback as well when a subcommand was given; without this return,
    // "rules set" would also print the list.
    if (!cmd->get_subcommands().empty()) return;
    OpenedProject opened;
    openProjectFiles("rules", options->dir, context, opened);
    context.exitCode = listRules(opened.project(), options->format);
  });
}

}  // namespace qm::cli
