/*
 * Serves rule help from a compiled-in resource, either as a styled HTML page or as plain text for
 * a terminal. Lookups share one table, parsed on first use and never changed afterwards. The page
 * route wraps a fragment in a document whose {title} mark the titled get fills in, while the text
 * route strips the tags and tidies the lines. An unknown key yields a message instead of an
 * exception.
 */
#include "rules/rule_help.h"

#include <map>
#include <nlohmann/json.hpp>

#include "support/text.h"

namespace qm::rules {

extern const std::string_view kRuleHelpResource;

namespace {

constexpr std::string_view kNotFound = "help not found for rule ";

// Key -> HTML fragment, read once from the compiled-in resource: "== key" starts an entry,
// each following line belongs to it and ends with CR LF.
const std::map<std::string, std::string, std::less<>>& entries() {
  // A local static is built once, even when several threads call first, and the pointers find
  // hands out stay valid because the table is const.
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> result;
    std::string* current = nullptr;
    for (std::string_view line : text::splitLines(kRuleHelpResource)) {
      if (line.starts_with("== ")) {
        // A repeated key returns the existing entry, so its further lines are appended to the
        // earlier ones.
        current = &result[std::string(text::trim(line.substr(3)))];
        continue;
      }
      // Lines ahead of the first "== " header belong to no entry and are dropped.
      if (current != nullptr) {
        current->append(line);
        current->append("\r\n");
      }
    }
    return result;
  }();
  return table;
}

const std::string* find(std::string_view key) {
  auto it = entries().find(key);
  return it == entries().end() ? nullptr : &it->second;
}

std::string decodeEntities(std::string_view s) {
  std::string out = text::replaceAll(s, "&lt;", "<");
  out = text::replaceAll(out, "&gt;", ">");
  out = text::replaceAll(out, "&quot;", "\"");
  out = text::replaceAll(out, "&#39;", "'");
  out = text::replaceAll(out, "&nbsp;", " ");
  // The ampersand comes last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;", not "<".
  return text::replaceAll(out, "&amp;", "&");
}

}  // namespace

std::string htmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string RuleHelp::getStyle() const {
  const int h = font_.height < 0 ? -font_.height : font_.height;
  // The heading size is the absolute value of height - 3, so a height of -12 gives 12px text and a
  // 15px heading.
  const int g = font_.height - 3 < 0 ? 3 - font_.height : font_.height - 3;
  return "* {background-color:#fff;font-size:" + std::to_string(h) + "px;font-family:" + font_.name + ";}" +
         "h1 {font-size:" + std::to_string(g) + "px;}" +
         "pre {border:1px solid #c0c0c0;padding:10px;font-family:monospace;}";
}

std::string RuleHelp::document(std::string_view content) const {
  return "<html><head><style>" + getStyle() +
         "</style></head><body style=\"border:1px solid #ddd\"><h1>{title}</h1><div>" + std::string(content) +
         "</div></body></html>";
}

// Malformed JSON or a missing "content" throws to the caller. The {title} mark stays in the
// returned page.
std::string RuleHelp::getDocument(std::string_view jsonData) const {
  const nlohmann::json entry = nlohmann::json::parse(jsonData);
  return document(entry.at("content").get<std::string>());
}

std::string RuleHelp::get(std::string_view ruleName) const {
  const std::string* content = find(ruleName);
  if (content == nullptr) return std::string(kNotFound) + std::string(ruleName);
  return document(*content);
}

std::string RuleHelp::get(std::string_view ruleName, std::string_view title) const {
  // Leaves early so that the not-found message never goes through the title replacement.
  if (find(ruleName) == nullptr) return get(ruleName);
  return text::replaceAll(get(ruleName), "{title}", htmlEscape(title));
}

std::vector<std::string> ruleHelpKeys() {
  std::vector<std::string> keys;
  for (const auto& [key, content] : entries()) keys.push_back(key);
  return keys;
}

bool hasRuleHelp(std::string_view key) { return find(key) != nullptr; }

std::string ruleHelpText(std::string_view key) {
  const std::string* content = find(key);
  if (content == nullptr) return std::string(kNotFound) + std::string(key);
  std::string out;
  bool inTag = false;
  bool afterItem = false;  // a list item just ended its own line
  bool inPre = false;      // example lines are indented
  std::string tag;
  for (char c : *content) {
    if (inTag) {
      if (c != '>') {
        tag.push_back(c);
        continue;
      }
      inTag = false;
      const std::string name = text::toLowerAscii(tag);
      if (name == "li") out += "- ";
      if (name == "pre") inPre = true;
      if (name == "/pre") inPre = false;
      if (name == "/li") {
        out += '\n';
        afterItem = true;
      }
      tag.clear();
      continue;
    }
    if (c == '<') {
      inTag = true;
      continue;
    }
    if (c == '\r') continue;
    // The "/li" branch has already ended the line, so the source's own newline is skipped: two
    // items on separate lines give "- a" and "- b" with no gap between them.
    if (c == '\n' && afterItem) {
      afterItem = false;
      continue;
    }
    afterItem = false;
    if (inPre && c != '\n' && (out.empty() || out.back() == '\n')) out += "    ";
    out.push_back(c);
  }
  // Decoding waits until the tags are gone, otherwise a decoded "<" in an example would be taken
  // for the start of a tag.
  out = decodeEntities(out);
  // Lines as a terminal shows them: no trailing blanks, at most one empty line in a row,
  // none at the ends.
  std::string result;
  int emptyLines = 0;
  for (std::string_view line : text::splitLines(out)) {
    const std::string_view trimmed = text::trimRight(line);
    if (trimmed.empty()) {
      ++emptyLines;
      continue;
    }
    // The separator is written before a line, not after it, so blank lines at either end never
    // reach the result. Three empty lines between two texts shrink to one.
    if (!result.empty()) result += emptyLines > 0 ? "\n\n" : "\n";
    emptyLines = 0;
    result.append(trimmed);
  }
  return result + "\n";
}

}  // namespace qm::rules
