/*
 * Renders one small set of findings through writeReport in eight formats and checks what a
 * consumer of each would read. Plain text is compared literally; the other formats are mainly
 * parsed back, with nlohmann::json, libxml2 or the small decoders defined here, so that escaping
 * is proved by recovering the original values. The fixture holds the findings and the context, and
 * a test changes them before it calls write. Many checks address findings by position, so they
 * rely on the order that sortFindings leaves.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rules/code_rule_spec.h"
#include "validation/json_reports.h"
#include "validation/report_writer.h"
#include "validation/text_reports.h"
#include "validation/xml_reports.h"

namespace qm::validation {
namespace {

using Json = nlohmann::json;

// A file name with every character that some format has to escape.
const std::string kTortureFile = "/src/we\"ird 'x' %2F_a;b&c<d> Caf\xC3\xA9.php";
// The semicolon and line break force quoting in CSV, the percent sign and CRLF need escapes in
// GitHub commands, and the quotes, ampersand and angle brackets matter to XML and JSON.
const std::string kTortureMsg = "Name \"a&b\" <x>, 50% off: line\r\nbreak; done";

// Fields not passed here keep their defaults, which the tests rely on: the CSV test expects the
// file status ok and an ignored flag of 0 for such a finding.
ValidationFinding finding(std::string file, int line, int col, std::string group, std::string rule,
                          std::string msg) {
  ValidationFinding f;
  f.fileName = std::move(file);
  f.lineNr = line;
  f.charNr = col;
  f.groupName = std::move(group);
  f.ruleName = std::move(rule);
  f.msg = std::move(msg);
  return f;
}

// The small result set every format is checked on, in report order.
std::vector<ValidationFinding> sampleFindings() {
  std::vector<ValidationFinding> v;
  auto root = finding("/", 0, 0, "structure", "required_node_not_found", "Required node \"tests\" not found");
  root.nodeType = "dir";
  v.push_back(root);
  v.push_back(finding("/src/Cart.php", 3, 7, "class", "require_name_format", "Class name cart is not PascalCase"));
  auto ignored = finding("/src/Cart.php", 12, 5, "other", "block_print_statements", "echo found");
  ignored.isIgnored = true;
  v.push_back(ignored);
  auto changed = finding("/src/Old.php", 1, 0, "file", "max_line_count", "Line count 1200 > 1000");
  changed.fileStatus = "changed";
  v.push_back(changed);
  auto torture = finding(kTortureFile, 2, 1, "node_raw", "node_param_not_valid", kTortureMsg);
  torture.fileStatus = "not found";
  v.push_back(torture);
  sortFindings(v);
  return v;
}

// GoogleTest builds a new fixture for each test, so a test may replace findings or alter context
// without affecting the next one.
struct ReportFixture : ::testing::Test {
  rules::CodeRuleSpec spec;
  ReportContext context;
  std::vector<ValidationFinding> findings = sampleFindings();

  void SetUp() override {
    context.spec = &spec;
    context.toolVersion = "9.8.7.6";
    // Help exists for the class group only, so that the SARIF test sees both a rule with a full
    // description and one without.
    context.helpText = [](const std::string& group, const std::string& rule) {
      return group == "class" ? "Help for " + rule : std::string();
    };
    // Clean.php has no findings and the root directory is not listed, so JUnit has to merge this
    // list with the files that have findings.
    context.checkedFiles = {"/src/Cart.php", "/src/Clean.php", "/src/Old.php", kTortureFile};
  }

  std::string write(ReportFormat format) {
    std::ostringstream out;
    writeReport(format, findings, context, out);
    return out.str();
  }
};

// Decodes in one pass and never looks at its own output again: %252F becomes %2F and stays so.
// This is what lets a path with a literal %2F be told from one with an escaped slash.
std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The bound makes sure two characters follow the percent sign; an escape at the very end of
    // the string still qualifies.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// ---- XML helpers over libxml2 ----
using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives a null document when the text is not well-formed, which the callers assert on. The option
// keeps libxml2 from fetching anything over the network.
XmlDoc parseXml(const std::string& text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml", "UTF-8", XML_PARSE_NONET),
                &xmlFreeDoc);
}

std::string prop(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  // The marker keeps an absent attribute apart from an empty one, so a comparison with an expected
  // value fails visibly.
  if (!v) return "<missing>";
  std::string s(reinterpret_cast<char*>(v));
  // libxml2 hands out a copy of the value that the caller has to release, hence the std::string
  // made first.
  xmlFree(v);
  return s;
}

std::string content(xmlNode* node) {
  xmlChar* v = xmlNodeGetContent(node);
  std::string s(reinterpret_cast<char*>(v));
  xmlFree(v);
  return s;
}

std::vector<xmlNode*> children(xmlNode* node, const char* name) {
  std::vector<xmlNode*> v;
  // Looks at direct children only and skips text nodes, so the line breaks between elements do not
  // disturb counts or positions.
  for (xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(name)) == 0)
      v.push_back(c);
  return v;
}

TEST(FindingOrderTest, SortsByFileBytesThenLineColumnSetAndRule) {
  std::vector<ValidationFinding> v = {
      finding("/b.php", 1, 1, "a", "a", ""),         finding("/a.php", 10, 1, "a", "a", ""),
      finding("/a.php", 2, 9, "z", "z", ""),         finding("/a.php", 2, 3, "method", "b", ""),
      finding("/a.php", 2, 3, "class", "z", ""),     finding("/a.php", 2, 3, "class", "a", ""),
      finding("/\xC3\xA9.php", 1, 1, "a", "a", ""),  finding("/B.php", 1, 1, "a", "a", ""),
  };
  sortFindings(v);
  std::vector<std::string> got;
  for (const auto& f : v)
    got.push_back(f.fileName + ":" + std::to_string(f.lineNr) + ":" + std::to_string(f.charNr) + ":" + f.groupName +
                  "/" + f.ruleName);
  // Upper case before lower case and non-ASCII last (byte order); line 2 before line 10.
  std::vector<std::string> expected = {"/B.php:1:1:a/a",      "/a.php:2:3:class/a", "/a.php:2:3:class/z",
                                       "/a.php:2:3:method/b", "/a.php:2:9:z/z",     "/a.php:10:1:a/a",
                                       "/b.php:1:1:a/a",      "/\xC3\xA9.php:1:1:a/a"};
  EXPECT_EQ(got, expected);
}

TEST(ReportFormatTest, NamesRoundTripAndUnknownIsRefused) {
  for (const auto& name : reportFormatNames()) EXPECT_TRUE(parseReportFormat(name).has_value()) << name;
  // A new format has to raise this number, which is a reminder to give it a test as well.
  EXPECT_EQ(reportFormatNames().size(), 8u);
  EXPECT_FALSE(parseReportFormat("xml").has_value());
  EXPECT_FALSE(parseReportFormat("JSON").has_value());
}

TEST_F(ReportFixture, TextGroupsByFileWithLabelsMarksAndSummary) {
  // Findings hidden from the list still count in the summary: these 2 and the one shown as ignored
  // make the 3 in the last line.
  context.hiddenIgnoredCount = 2;
  std::string text = write(ReportFormat::Text);
  // The root directory counts as a file, hence 4 files. A heading carries the file status only
  // when it is not ok, and a group or rule without a label appears under its raw name. The message
  // goes out unescaped, line break included.
  EXPECT_EQ(text,
            ".\n"
            "  0:0  Structure: Required node not found: Required node \"tests\" not found\n"
            "\n"
            "src/Cart.php\n"
            "  3:7  Class: Require name format: Class name cart is not PascalCase\n"
            "  12:5  Other: Block print and echo statements: echo found (ignored)\n"
            "\n"
            "src/Old.php (changed)\n"
            "  1:0  File: Max line count: Line count 1200 > 1000\n"
            "\n" +
                kTortureFile.substr(1) + " (not found)\n" + "  2:1  node_raw: node_param_not_valid: " + kTortureMsg +
                "\n\n"
                "5 results in 4 files, 3 ignored\n");
}

TEST_F(ReportFixture, TextOfNoResultsIsTheSummaryLineAlone) {
  findings.clear();
  EXPECT_EQ(write(ReportFormat::Text), "0 results in 0 files, 0 ignored\n");
  findings = {finding("/a.php", 1, 1, "class", "block_stdclass", "m")};
  // Both nouns have to switch to the singular, and the leading newline in the search shows that
  // the summary starts a line.
  EXPECT_NE(write(ReportFormat::Text).find("\n1 result in 1 file, 0 ignored\n"), std::string::npos);
}

TEST_F(ReportFixture, JsonListsEveryFieldAndTheSummary) {
  Json doc = Json::parse(write(ReportFormat::Json));
  EXPECT_EQ(doc["tool"], "quillmark");
  EXPECT_EQ(doc["version"], "9.8.7.6");
  ASSERT_EQ(doc["results"].size(), findings.size());
  for (size_t i = 0; i < findings.size(); ++i) {
    const Json& r = doc["results"][i];
    EXPECT_EQ(r["file"], relativePath(findings[i].fileName));
    EXPECT_EQ(r["line"], findings[i].lineNr);
    EXPECT_EQ(r["column"], findings[i].charNr);
    EXPECT_EQ(r["set"], findings[i].groupName);
    EXPECT_EQ(r["rule"], findings[i].ruleName);
    EXPECT_EQ(r["message"], findings[i].msg);
    EXPECT_EQ(r["ignored"], findings[i].isIgnored);
    EXPECT_EQ(r["fileStatus"], findings[i].fileStatus);
    // The key is left out rather than written empty; among the samples only the root directory has
    // a node type.
    EXPECT_EQ(r.contains("nodeType"), !findings[i].nodeType.empty());
  }
  EXPECT_EQ(doc["results"][1]["ruleLabel"], "Require name format");
  EXPECT_EQ(doc["results"][1]["setLabel"], "Class");
  EXPECT_EQ(doc["results"][4]["file"], kTortureFile.substr(1));
  EXPECT_EQ(doc["results"][4]["ruleLabel"], "node_param_not_valid");  // not in the catalogue: raw name
  EXPECT_EQ(doc["summary"], Json({{"results", 5}, {"files", 4}, {"ignored", 1}}));
}

TEST_F(ReportFixture, SarifHasOneDescriptorPerRuleAndRelativeLocations) {
  Json doc = Json::parse(write(ReportFormat::Sarif));
  EXPECT_EQ(doc["version"], "2.1.0");
  EXPECT_EQ(doc["$schema"], "https://json.schemastore.org/sarif-2.1.0.json");
  ASSERT_EQ(doc["runs"].size(), 1u);
  const Json& run = doc["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "quillmark");
  EXPECT_EQ(run["tool"]["driver"]["version"], "9.8.7.6");
  const Json& rules = run["tool"]["driver"]["rules"];
  ASSERT_EQ(rules.size(), 5u);
  // Collecting by id and comparing sizes shows that no rule is described twice.
  std::map<std::string, Json> byId;
  for (const auto& r : rules) byId[r["id"]] = r;
  EXPECT_EQ(byId.size(), 5u);
  const Json& cls = byId["class/require_name_format"];
  EXPECT_EQ(cls["name"], "Require name format");
  EXPECT_EQ(cls["shortDescription"]["text"], "Class: Require name format");
  EXPECT_EQ(cls["fullDescription"]["text"], "Help for require_name_format");
  EXPECT_FALSE(byId["other/block_print_statements"].contains("fullDescription"));  // no help text

  const Json& results = run["results"];
  ASSERT_EQ(results.size(), findings.size());
  for (size_t i = 0; i < findings.size(); ++i) {
    const Json& r = results[i];
    EXPECT_EQ(r["ruleId"], ruleId(findings[i]));
    // SARIF refers to a rule by id and by index into the descriptor array; both have to lead to
    // the same entry.
    EXPECT_EQ(rules[r["ruleIndex"].get<int>()]["id"], r["ruleId"]);
    EXPECT_EQ(r["message"]["text"], findings[i].msg);
    const Json& loc = r["locations"][0]["physicalLocation"];
    EXPECT_EQ(loc["artifactLocation"]["uriBaseId"], "%SRCROOT%");
    std::string uri = loc["artifactLocation"]["uri"];
    // Both searches agree when no listed character stands raw before the first percent sign: in
    // src/we%22ird they stop at the same place, in src/Cart.php both give npos.
    EXPECT_EQ(uri.find_first_of(" \"'<>;&%\x80"), uri.find('%'));  // only escapes use "%"
    EXPECT_EQ(percentDecode(uri), relativePath(findings[i].fileName));
    if (findings[i].lineNr > 0) {
      EXPECT_EQ(loc["region"]["startLine"], findings[i].lineNr);
    } else {
      EXPECT_FALSE(loc.contains("region"));
    }
    EXPECT_EQ(r.contains("suppressions"), findings[i].isIgnored);
    if (findings[i].isFileOutOfSync()) {
      EXPECT_EQ(r["properties"]["fileStatus"], findings[i].fileStatus);
    }
  }
  EXPECT_FALSE(results[3]["locations"][0]["physicalLocation"]["region"].contains("startColumn"));  // column 0
}

TEST_F(ReportFixture, GitlabFingerprintsIgnoreTheLineButNotTheMessage) {
  Json doc = Json::parse(write(ReportFormat::Gitlab));
  ASSERT_TRUE(doc.is_array());
  ASSERT_EQ(doc.size(), findings.size());
  std::set<std::string> prints;
  for (size_t i = 0; i < findings.size(); ++i) {
    const Json& issue = doc[i];
    EXPECT_EQ(issue["check_name"], ruleId(findings[i]));
    EXPECT_TRUE(std::regex_match(issue["fingerprint"].get<std::string>(), std::regex("[0-9a-f]{32}")));
    prints.insert(issue["fingerprint"]);
    EXPECT_EQ(issue["location"]["path"], relativePath(findings[i].fileName));
    EXPECT_GE(issue["location"]["lines"]["begin"].get<int>(), 1);
    EXPECT_EQ(issue["severity"], findings[i].isIgnored ? "info" : "major");
  }
  // The set drops duplicates, so equal sizes mean each finding has a fingerprint of its own.
  EXPECT_EQ(prints.size(), findings.size());
  EXPECT_EQ(doc[4]["description"], kTortureMsg + " (file not found)");

  ValidationFinding moved = findings[1];
  moved.lineNr += 40;
  EXPECT_EQ(gitlabFingerprint(moved, 1), doc[1]["fingerprint"]);
  moved.msg += "!";
  EXPECT_NE(gitlabFingerprint(moved, 1), doc[1]["fingerprint"]);

  // Two equal findings on different lines still get fingerprints of their own.
  findings = {finding("/a.php", 1, 1, "var", "block_globals", "global $x"),
              finding("/a.php", 9, 1, "var", "block_globals", "global $x")};
  Json twice = Json::parse(write(ReportFormat::Gitlab));
  EXPECT_NE(twice[0]["fingerprint"], twice[1]["fingerprint"]);
}

TEST_F(ReportFixture, CheckstyleIsShapedAsCodeSnifferWritesIt) {
  std::string text = write(ReportFormat::Checkstyle);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // same idiom returns in the GitHub test.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"9.8.7.6\">\n<file name=", 0),
            0u);
  XmlDoc doc = parseXml(text);
  ASSERT_TRUE(doc) << text;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "checkstyle");
  auto files = children(root, "file");
  // Only files with findings are listed: the root directory, Cart.php, Old.php and the torture
  // file, but not Clean.php.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(prop(files[3], "name"), kTortureFile.substr(1));
  auto errors = children(files[1], "error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(prop(errors[0], "line"), "3");
  EXPECT_EQ(prop(errors[0], "column"), "7");
  EXPECT_EQ(prop(errors[0], "severity"), "error");
  EXPECT_EQ(prop(errors[0], "source"), "Quillmark.class.require_name_format");
  EXPECT_EQ(prop(errors[1], "severity"), "info");  // ignored
  auto torture = children(files[3], "error");
  ASSERT_EQ(torture.size(), 1u);
  // An XML parser turns a raw line break in an attribute into a space. Getting CR and LF back
  // therefore means they were written as character references.
  EXPECT_EQ(prop(torture[0], "message"), kTortureMsg + " (file not found)");
}

TEST_F(ReportFixture, JunitHasOneTestCasePerFile) {
  XmlDoc doc = parseXml(write(ReportFormat::Junit));
  ASSERT_TRUE(doc);
  xmlNode* root = xmlDocGetRootElement(doc.get());
  EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "testsuites");
  // Five cases are the four checked files plus the root directory; all but Clean.php have a
  // finding that is not ignored, which makes four failures.
  EXPECT_EQ(prop(root, "tests"), "5");
  EXPECT_EQ(prop(root, "failures"), "4");
  auto suites = children(root, "testsuite");
  ASSERT_EQ(suites.size(), 1u);
  std::map<std::string, xmlNode*> cases;
  std::vector<std::string> order;
  for (xmlNode* c : children(suites[0], "testcase")) {
    cases[prop(c, "name")] = c;
    order.push_back(prop(c, "name"));
  }
  ASSERT_EQ(cases.size(), 5u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));  // clean files among the others, by name
  ASSERT_TRUE(cases.count("src/Clean.php"));
  EXPECT_TRUE(children(cases["src/Clean.php"], "failure").empty());
  auto cart = children(cases["src/Cart.php"], "failure");
  ASSERT_EQ(cart.size(), 1u);
  EXPECT_EQ(prop(cart[0], "message"), "1 result");  // the ignored one does not count
  // The ignored finding is left out of the count in the message but still listed in the body, with
  // its mark.
  EXPECT_NE(content(cart[0]).find("12:5 other/block_print_statements echo found (ignored)\n"), std::string::npos);
  ASSERT_TRUE(cases.count(kTortureFile.substr(1)));
  auto torture = children(cases[kTortureFile.substr(1)], "failure");
  ASSERT_EQ(torture.size(), 1u);
  EXPECT_NE(content(torture[0]).find(kTortureMsg + " (file not found)"), std::string::npos);

  // A file whose results are all ignored is skipped, not failed.
  findings = {findings[2]};
  // Without this, the checked files would add passing cases. Cart.php still appears, because its
  // finding brings it in.
  context.checkedFiles.clear();
  XmlDoc onlyIgnored = parseXml(write(ReportFormat::Junit));
  xmlNode* suite = children(xmlDocGetRootElement(onlyIgnored.get()), "testsuite")[0];
  EXPECT_EQ(prop(suite, "failures"), "0");
  EXPECT_EQ(prop(suite, "skipped"), "1");
}

// Reads semicolon-separated rows ended by CRLF. Inside quotes, separators and line breaks are data
// and a doubled quote stands for one: x;"a;""b" gives the fields x and a;"b.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // The pair has to be tested before the single quote, or the first half of a doubled quote
      // would end the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  // The last row has no line end to close it, so its final field is stored here. Text ending in
  // CRLF would give an extra row with one empty field.
  rows.back().push_back(field);
  return rows;
}

TEST_F(ReportFixture, CsvHasTheExportCaptionsAndQuotesOnlyWhatNeedsIt) {
  std::string text = write(ReportFormat::Csv);
  // Checked on the raw text, since quoting and line ends are no longer visible after parsing.
  EXPECT_NE(text.substr(text.size() - 2), "\r\n");  // no line end after the last row
  EXPECT_NE(text.find("\r\nclass;require_name_format;Class name cart is not PascalCase;/src/Cart.php;3;7;ok;0"),
            std::string::npos);
  auto rows = parseCsv(text);
  ASSERT_EQ(rows.size(), findings.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Group", "Rule", "Info", "Node path", "Line", "Char", "File status",
                                               "Ignored"}));
  for (size_t i = 0; i < findings.size(); ++i) {
    const auto& f = findings[i];
    // Paths keep their leading slash here, unlike in the formats compared with relativePath.
    EXPECT_EQ(rows[i + 1], (std::vector<std::string>{f.groupName, f.ruleName, f.msg, f.fileName,
                                                     std::to_string(f.lineNr), std::to_string(f.charNr), f.fileStatus,
                                                     f.isIgnored ? "1" : "0"}));
  }
}

// The value of a workflow command decoded as GitHub's runner does.
std::string githubDecode(std::string s) {
  // The percent sign has to come last: %250A stands for the literal text %0A, but decoding %25
  // first would turn it into a line feed.
  for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"%0D", "\r"}, {"%0A", "\n"}, {"%3A", ":"}, {"%2C", ","}, {"%25", "%"}}) {
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
      s.replace(pos, from.size(), to);
      pos += to.size();
    }
  }
  return s;
}

TEST_F(ReportFixture, GithubCommandsEscapeDataAndProperties) {
  std::string text = write(ReportFormat::Github);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line per finding also shows that the line break inside the torture message was escaped,
  // since a raw one would split the command.
  ASSERT_EQ(lines.size(), findings.size());
  for (size_t i = 0; i < findings.size(); ++i) {
    const auto& f = findings[i];
    const std::string& line = lines[i];
    std::string command = f.isIgnored ? "::notice " : "::error ";
    ASSERT_EQ(line.rfind(command, 0), 0u) << line;
    // The first double colon after the command ends the properties. This holds because colons in
    // property values are written as %3A.
    size_t sep = line.find("::", command.size());
    ASSERT_NE(sep, std::string::npos);
    std::map<std::string, std::string> props;
    std::string list = line.substr(command.size(), sep - command.size());
    // The last pair has no comma after it, so its end is capped at the list size; start then moves
    // one past that and the loop stops. An equals sign inside a value is kept, as only the first
    // one splits.
    for (size_t start = 0; start <= list.size();) {
      size_t comma = std::min(list.find(',', start), list.size());
      std::string pair = list.substr(start, comma - start);
      props[pair.substr(0, pair.find('='))] = githubDecode(pair.substr(pair.find('=') + 1));
      start = comma + 1;
    }
    EXPECT_EQ(props["file"], relativePath(f.fileName));
    EXPECT_EQ(props.count("line"), f.lineNr > 0 ? 1u : 0u);
    if (f.lineNr > 0) {
      EXPECT_EQ(props["line"], std::to_string(f.lineNr));
    }
    // Only the start is compared, because a note such as (file not found) may follow the message.
    EXPECT_EQ(githubDecode(line.substr(sep + 2)).rfind(f.msg, 0), 0u) << line;
  }
  EXPECT_EQ(lines[1], "::error file=src/Cart.php,line=3,col=7,title=Class%3A Require name format::Class name cart is "
                      "not PascalCase");
  EXPECT_EQ(lines[4].find_first_of("\r"), std::string::npos);
  // In the message part only percent signs and line breaks are escaped; colon and comma stay as
  // they are, whereas the title above has its colon encoded.
  EXPECT_NE(lines[4].find("::Name \"a&b\" <x>, 50%25 off: line%0D%0Abreak; done (file not found)"), std::string::npos);
}

}  // namespace
}  // namespace qm::validation
