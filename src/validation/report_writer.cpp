/*
 * Translates format names and passes the findings on to the writer of the chosen format. The
 * helpers for labels, paths and rule ids also live here, so that the writers name things alike.
 * One table serves both parsing and the list of names; a new format needs an entry there and a
 * case in writeReport.
 */
#include "validation/report_writer.h"

#include "rules/code_rule_spec.h"
#include "validation/json_reports.h"
#include "validation/text_reports.h"
#include "validation/xml_reports.h"

namespace qm::validation {

namespace {

struct FormatName {
  const char* name;
  ReportFormat format;
};

// The order here is the order reportFormatNames returns.
constexpr FormatName kFormats[] = {
    {"text", ReportFormat::Text},   {"json", ReportFormat::Json},   {"csv", ReportFormat::Csv},
    {"checkstyle", ReportFormat::Checkstyle}, {"sarif", ReportFormat::Sarif}, {"junit", ReportFormat::Junit},
    {"gitlab", ReportFormat::Gitlab}, {"github", ReportFormat::Github},
};

}  // namespace

std::optional<ReportFormat> parseReportFormat(std::string_view name) {
  // The match is exact, so "JSON" is unknown while "json" is found.
  for (const auto& f : kFormats)
    if (name == f.name) return f.format;
  return std::nullopt;
}

const std::vector<std::string>& reportFormatNames() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& f : kFormats) v.emplace_back(f.name);
    return v;
  }();
  return names;
}

std::string groupLabel(const ReportContext& context, const std::string& groupName) {
  // A context without a catalogue is allowed and falls back to the raw name, like an unknown set.
  const rules::CodeRuleSet* set = context.spec ? context.spec->getRuleSet(groupName) : nullptr;
  return set ? set->text : groupName;
}

std::string ruleLabel(const ReportContext& context, const std::string& groupName, const std::string& ruleName) {
  const rules::CodeRule* rule = context.spec ? context.spec->getRule(groupName, ruleName) : nullptr;
  return rule ? rule->text : ruleName;
}

std::string relativePath(const std::string& fileName) {
  // All leading slashes go, so "//src/a.php" becomes "src/a.php". An empty name has no other
  // character either and gives "." like the root.
  size_t start = fileName.find_first_not_of('/');
  if (start == std::string::npos) return ".";
  return fileName.substr(start);
}

std::string ruleId(const ValidationFinding& finding) { return finding.groupName + "/" + finding.ruleName; }

void writeReport(ReportFormat format, const std::vector<ValidationFinding>& findings,
                 const ReportContext& context, std::ostream& out) {
  // Without a default case, compilers can warn when a format has no branch here.
  switch (format) {
    case ReportFormat::Text:
      writeTextReport(findings, context, out);
      return;
    case ReportFormat::Json:
      writeJsonReport(findings, context, out);
      return;
    case ReportFormat::Csv:
      writeCsvReport(findings, out);
      return;
    case ReportFormat::Checkstyle:
      writeCheckstyleReport(findings, context, out);
      return;
    case ReportFormat::Sarif:
      writeSarifReport(findings, context, out);
      return;
    case ReportFormat::Junit:
      writeJunitReport(findings, context, out);
      return;
    case ReportFormat::Gitlab:
      writeGitlabReport(findings, context, out);
      return;
    case ReportFormat::Github:
      writeGithubReport(findings, context, out);
      return;
  }
}

}  // namespace qm::validation
