/*
 * Turns one list of findings into three kinds of JSON report. Each writer collects its entries in
 * an ordered JSON value, which keeps keys in the order they are added, and passes the finished
 * document to dump for indented output. Rule ids come from ruleId and paths from relativePath in
 * all three, while labels are looked up through the context, which the GitLab writer does not use.
 */
#include "validation/json_reports.h"

#include <nlohmann/json.hpp>

#include <map>
#include <tuple>

#include "support/file_helper.h"
#include "validation/report_counts.h"

namespace qm::validation {

namespace {

using Json = nlohmann::ordered_json;

// Invalid UTF-8 (which no result should hold) becomes U+FFFD instead of an exception.
void dump(const Json& json, std::ostream& out) {
  out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

}  // namespace

void writeJsonReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                     std::ostream& out) {
  Json results = Json::array();
  for (const auto& f : findings) {
    Json r = {{"file", relativePath(f.fileName)},
              {"line", f.lineNr},
              {"column", f.charNr},
              {"set", f.groupName},
              {"rule", f.ruleName},
              {"setLabel", groupLabel(context, f.groupName)},
              {"ruleLabel", ruleLabel(context, f.groupName, f.ruleName)},
              {"message", f.msg},
              {"ignored", f.isIgnored},
              {"fileStatus", f.fileStatus}};
    // The key is left out, not written as "", when the finding has no node type.
    if (!f.nodeType.empty()) r["nodeType"] = f.nodeType;
    results.push_back(std::move(r));
  }
  // The ignored figure includes results hidden from the list, so it can exceed the number of
  // entries marked as ignored.
  ReportCounts counts = countFindings(findings, context);
  Json doc = {{"tool", "quillmark"},
              {"version", context.toolVersion},
              {"results", std::move(results)},
              {"summary", {{"results", counts.results}, {"files", counts.files}, {"ignored", counts.ignored}}}};
  dump(doc, out);
}

std::string uriEncodePath(std::string_view path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  // Unsigned, so that c >> 4 is an index from 0 to 15 for high bytes too: 0xE9 becomes "%E9", a
  // space "%20".
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      s += static_cast<char>(c);
    } else {
      s += '%';
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  return s;
}

void writeSarifReport(const std::vector<ValidationFinding>& findings, const ReportContext& context,
                      std::ostream& out) {
  // One descriptor per rule with results, in order of the rule ids.
  std::map<std::string, int> ruleIndex;
  // This pass only gathers the distinct ids. Numbers are given once the map is complete, in its
  // sorted order, so each index equals the position of the rule's descriptor in the rules array.
  for (const auto& f : findings) ruleIndex.emplace(ruleId(f), 0);
  Json rules = Json::array();
  int next = 0;
  for (auto& [id, index] : ruleIndex) {
    index = next++;
    // Undoes ruleId by cutting at the first "/", which relies on set names without a slash; a rule
    // name may hold one.
    std::string group = id.substr(0, id.find('/'));
    std::string rule = id.substr(id.find('/') + 1);
    std::string label = ruleLabel(context, group, rule);
    Json descriptor = {{"id", id},
                       {"name", label},
                       {"shortDescription", {{"text", groupLabel(context, group) + ": " + label}}}};
    // helpText may be unset, and calling an empty std::function throws.
    std::string help = context.helpText ? context.helpText(group, rule) : std::string();
    if (!help.empty()) descriptor["fullDescription"] = {{"text", help}};
    rules.push_back(std::move(descriptor));
  }

  Json results = Json::array();
  for (const auto& f : findings) {
    Json location = {{"artifactLocation", {{"uri", uriEncodePath(relativePath(f.fileName))}, {"uriBaseId", "%SRCROOT%"}}}};
    // SARIF lines and columns start at 1; results of a whole file or folder have no region.
    if (f.lineNr > 0) {
      Json region = {{"startLine", f.lineNr}};
      if (f.charNr > 0) region["startColumn"] = f.charNr;
      location["region"] = std::move(region);
    }
    // Each id was entered by the first pass, so the ruleIndex lookup finds its number and adds
    // nothing to the map.
    Json r = {{"ruleId", ruleId(f)},
              {"ruleIndex", ruleIndex[ruleId(f)]},
              {"level", "error"},
              {"message", {{"text", f.msg}}},
              {"locations", Json::array({{{"physicalLocation", std::move(location)}}})}};
    // An ignored result stays in the list at the same level; the suppression entry alone marks it.
    if (f.isIgnored) r["suppressions"] = Json::array({{{"kind", "external"}, {"justification", "ignore.xml"}}});
    if (f.isFileOutOfSync()) r["properties"] = {{"fileStatus", f.fileStatus}};
    results.push_back(std::move(r));
  }

  Json run = {{"tool", {{"driver", {{"name", "quillmark"}, {"version", context.toolVersion}, {"rules", std::move(rules)}}}}},
              {"columnKind", "utf16CodeUnits"},
              {"results", std::move(results)}};
  Json doc = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
              {"version", "2.1.0"},
              {"runs", Json::array({std::move(run)})}};
  dump(doc, out);
}

// The line breaks between the fields keep "ab" + "c" apart from "a" + "bc". The occurrence enters
// the key only from 2 on, so the first of several equal findings has the same fingerprint as a
// single one.
std::string gitlabFingerprint(const ValidationFinding& finding, int occurrence) {
  std::string key = finding.groupName + "\n" + finding.ruleName + "\n" + relativePath(finding.fileName) + "\n" +
                    finding.msg;
  if (occurrence > 1) key += "\n" + std::to_string(occurrence);
  return KxFileHelper::md5String(key);
}

void writeGitlabReport(const std::vector<ValidationFinding>& findings, const ReportContext&, std::ostream& out) {
  std::map<std::tuple<std::string, std::string, std::string, std::string>, int> seen;
  Json issues = Json::array();
  for (const auto& f : findings) {
    // A new key starts at 0, so the first finding gets 1 and an equal later one 2. The numbers
    // thus follow the order of the findings.
    int occurrence = ++seen[{f.groupName, f.ruleName, f.fileName, f.msg}];
    issues.push_back({{"type", "issue"},
                      {"check_name", ruleId(f)},
                      {"description", f.msg + fileStatusSuffix(f)},
                      {"fingerprint", gitlabFingerprint(f, occurrence)},
                      {"severity", f.isIgnored ? "info" : "major"},
                      {"location", {{"path", relativePath(f.fileName)}, {"lines", {{"begin", f.lineNr > 0 ? f.lineNr : 1}}}}}});
  }
  dump(issues, out);
}

}  // namespace qm::validation
