#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "validation/validation_finding.h"

namespace qm::rules {
class CodeRuleSpec;
}

namespace qm::validation {

// The report formats of the validate command.
enum class ReportFormat { Text, Json, Csv, Checkstyle, Sarif, Junit, Gitlab, Github };

// "text", "json", ... as given on the command line; nullopt for an unknown name.
std::optional<ReportFormat> parseReportFormat(std::string_view name);
// Every format name, in the order --help lists them.
const std::vector<std::string>& reportFormatNames();

// What a report needs besides the findings.
struct ReportContext {
  // Catalogue for the set and rule labels; results of rules it lacks show their raw names.
  const rules::CodeRuleSpec* spec = nullptr;
  // The plain-text help of a rule, "" when there is none (SARIF's fullDescription).
  std::function<std::string(const std::string& groupName, const std::string& ruleName)> helpText;
  std::string toolVersion;
  // Ignored results that the report leaves out (counted in the text summary line).
  int hiddenIgnoredCount = 0;
  // Every file the run checked (relative names); JUnit lists those without findings as
  // passing test cases. Empty: only files with findings.
  std::vector<std::string> checkedFiles;
};

// Writes the findings (already in report order) in the chosen format.
void writeReport(ReportFormat format, const std::vector<ValidationFinding>& findings,
                 const ReportContext& context, std::ostream& out);

// The label of a set, or its raw name when the catalogue lacks it.
std::string groupLabel(const ReportContext& context, const std::string& groupName);
// The label of a rule, or its raw name when the catalogue lacks it.
std::string ruleLabel(const ReportContext& context, const std::string& groupName, const std::string& ruleName);
// A result's file name as a path relative to the project root: no leading "/", the root
// itself as ".".
std::string relativePath(const std::string& fileName);
// "set/rule", the id of a rule in the machine formats.
std::string ruleId(const ValidationFinding& finding);

}  // namespace qm::validation
