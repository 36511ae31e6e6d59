#include "validation/xml_reports.h"

#include <map>
#include <set>

#include "validation/report_counts.h"

namespace qm::validation {

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The findings of one file: [begin, end) of the sorted list.
struct FileGroup {
  size_t begin = 0;
  size_t end = 0;
};

// A new group starts when the file name differs from that of the current group's first finding.
// File names a, a, b give [0, 2) and [2, 3). An empty list gives no groups.
std::vector<FileGroup> groupByFile(const std::vector<ValidationFinding>& findings) {
  std::vector<FileGroup> groups;
  for (size_t i = 0; i < findings.size(); ++i) {
    if (groups.empty() || findings[groups.back().begin].fileName != findings[i].fileName) groups.push_back({i, i});
    groups.back().end = i + 1;
  }
  return groups;
}

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + xmlEscape(value) + "\"";
}

}  // namespace

std::string xmlEscape(std::string_view value) {
  std::string s;
  s.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&apos;"; break;
      // Tab and line breaks become character references because an XML parser turns the raw
      // characters into spaces inside attribute values.
      case '\t': s += "&#9;"; break;
      case '\n': s += "&#10;"; break;
      case '\r': s += "&#13;"; break;
      default:
        // XML 1.0 forbids the remaining control characters even as references, so they are
        // replaced; DEL is treated alike. The cast keeps bytes from 0x80 up from counting as
        // negative, so UTF-8 text passes through intact.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) s += '?';
        else s += c;
    }
  }
  return s;
}

void writeCheckstyleReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                           std::ostream& out) {
  out << kXmlDeclaration << "<checkstyle" << attr("version", context.toolVersion) << ">\n";
  for (const FileGroup& g : groupByFile(findings)) {
    out << "<file" << attr("name", relativePath(findings[g.begin].fileName)) << ">\n";
    for (size_t i = g.begin; i < g.end; ++i) {
      const ValidationFinding& f = findings[i];
      out << " <error" << attr("line", std::to_string(f.lineNr)) << attr("column", std::to_string(f.charNr))
          << attr("severity", f.isIgnored ? "info" : "error") << attr("message", f.msg + fileStatusSuffix(f))
          << attr("source", "Quillmark." + f.groupName + "." + f.ruleName) << "/>\n";
    }
    out << "</file>\n";
  }
  out << "</checkstyle>\n";
}

void writeJunitReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                      std::ostream& out) {
  std::vector<FileGroup> groups = groupByFile(findings);
  std::set<std::string> withFindings;
  // Both sides are compared after relativePath, so a checked file with findings is not also listed
  // as passing.
  for (const FileGroup& g : groups) withFindings.insert(relativePath(findings[g.begin].fileName));
  std::set<std::string> passing;
  for (const auto& name : context.checkedFiles)
    if (!withFindings.count(relativePath(name))) passing.insert(relativePath(name));

  int failures = 0;
  int skipped = 0;
  // Test cases by file name, files with and without results alike.
  std::map<std::string, std::string> cases;
  for (const auto& name : passing)
    cases[name] = "    <testcase" + attr("name", name) + attr("classname", "quillmark") + attr("file", name) + "/>\n";
  for (const FileGroup& g : groups) {
    // Counts the results that are not ignored; a single one makes the whole file a failure.
    int open = 0;
    std::string lines;
    for (size_t i = g.begin; i < g.end; ++i) {
      const ValidationFinding& f = findings[i];
      if (!f.isIgnored) ++open;
      lines += std::to_string(f.lineNr) + ":" + std::to_string(f.charNr) + " " + ruleId(f) + " " + f.msg +
               fileStatusSuffix(f) + (f.isIgnored ? " (ignored)" : "") + "\n";
    }
    std::string name = relativePath(findings[g.begin].fileName);
    // The map orders passing and failing files together by name, whatever order they were added
    // in.
    std::string& xml = cases[name];
    xml = "    <testcase" + attr("name", name) + attr("classname", "quillmark") + attr("file", name) + ">\n";
    if (open > 0) {
      ++failures;
      xml += "      <failure" + attr("message", std::to_string(open) + (open == 1 ? " result" : " results")) +
             attr("type", "quillmark") + ">" + xmlEscape(lines) + "</failure>\n";
    } else {
      // Only ignored results: reported, but the file does not fail.
      ++skipped;
      xml += "      <skipped" + attr("message", "ignored results") + ">" + xmlEscape(lines) + "</skipped>\n";
    }
    xml += "    </testcase>\n";
  }

  // Each file is one test case. With three checked files, one having an open result and one only
  // ignored results, this gives tests 3, failures 1 and skipped 1.
  std::string tests = std::to_string(cases.size());
  std::string counts = attr("tests", tests) + attr("failures", std::to_string(failures)) + attr("errors", "0");
  out << kXmlDeclaration << "<testsuites" << attr("name", "quillmark") << counts << ">\n"
      << "  <testsuite" << attr("name", "quillmark") << counts << attr("skipped", std::to_string(skipped)) << ">\n";
  for (const auto& [name, xml] : cases) out << xml;
  out << "  </testsuite>\n</testsuites>\n";
}

}  // namespace qm::validation
