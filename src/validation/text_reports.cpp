/*
 * Turns a list of findings into three line-based forms on the caller's stream: grouped text, CSV
 * and workflow commands. Grouped text and workflow commands take their labels from the report
 * context, while the CSV rows carry the raw group, rule and file names. The writers keep the order
 * they are given, and grouped text starts a new heading whenever the file name changes, so the
 * list should arrive sorted by file.
 */
#include "validation/text_reports.h"

#include "support/text.h"
#include "validation/report_counts.h"

namespace qm::validation {

namespace {

std::string labelOf(const ValidationFinding& f, const ReportContext& context) {
  return groupLabel(context, f.groupName) + ": " + ruleLabel(context, f.groupName, f.ruleName);
}

}  // namespace

void writeTextReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                     std::ostream& out) {
  // Points into the vector, which does not change during the loop, so no name is copied. Null
  // means no finding has been printed, which keeps a blank line from leading the report.
  const std::string* lastFile = nullptr;
  for (const auto& f : findings) {
    if (!lastFile || *lastFile != f.fileName) {
      if (lastFile) out << "\n";
      out << relativePath(f.fileName);
      if (f.isFileOutOfSync()) out << " (" << f.fileStatus << ")";
      out << "\n";
      lastFile = &f.fileName;
    }
    out << "  " << f.lineNr << ":" << f.charNr << "  " << labelOf(f, context) << ": " << f.msg;
    if (f.isIgnored) out << " (ignored)";
    out << "\n";
  }
  if (lastFile) out << "\n";
  out << summaryLine(countFindings(findings, context)) << "\n";
}

void writeCsvReport(const std::vector<ValidationFinding>& findings, std::ostream& out) {
  // The columns of the result screen's export, then the marks the run adds; each row line
  // is preceded by CR LF and the text has no line end after the last row.
  out << "Group;Rule;Info;Node path;Line;Char;File status;Ignored";
  for (const auto& f : findings) {
    out << "\r\n"
        << text::csvField(f.groupName) << ";" << text::csvField(f.ruleName) << ";" << text::csvField(f.msg) << ";"
        << text::csvField(f.fileName) << ";" << f.lineNr << ";" << f.charNr << ";" << text::csvField(f.fileStatus) << ";"
        << (f.isIgnored ? "1" : "0");
  }
}

std::string githubData(std::string_view value) {
  std::string s;
  for (char c : value) {
    switch (c) {
      case '%': s += "%25"; break;
      case '\r': s += "%0D"; break;
      case '\n': s += "%0A"; break;
      default: s += c;
    }
  }
  return s;
}

// Works on text that githubData has already escaped. Replacing ":" first would let the "%" of
// "%3A" turn into "%253A". For example, "a:5%" becomes "a%3A5%25".
std::string githubProperty(std::string_view value) {
  std::string s;
  for (char c : githubData(value)) {
    switch (c) {
      case ':': s += "%3A"; break;
      case ',': s += "%2C"; break;
      default: s += c;
    }
  }
  return s;
}

void writeGithubReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                       std::ostream& out) {
  for (const auto& f : findings) {
    // An ignored result stays visible as a notice, so it never fails a workflow step.
    out << (f.isIgnored ? "::notice " : "::error ") << "file=" << githubProperty(relativePath(f.fileName));
    // A position of zero or below is left out, so a finding without one names just its file.
    if (f.lineNr > 0) out << ",line=" << f.lineNr;
    if (f.charNr > 0) out << ",col=" << f.charNr;
    out << ",title=" << githubProperty((f.isIgnored ? "(ignored) " : "") + labelOf(f, context))
        << "::" << githubData(f.msg + fileStatusSuffix(f)) << "\n";
  }
}

}  // namespace qm::validation
