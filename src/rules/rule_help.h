#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::rules {

// The font the help documents are styled after.
struct RuleHelpFont {
  std::string name = "Segoe UI";
  int height = -11;  // as a font height is given: its absolute value is the size in pixels
};

// The help texts of the code rules, compiled into the program: one HTML fragment per key,
// a key being a rule name without its set (rules of one name share a text), plus
// "help_start" and "manual".
class RuleHelp {
 public:
  explicit RuleHelp(RuleHelpFont font = {}) : font_(std::move(font)) {}

  // The HTML document for the key, with the placeholder "{title}" where the heading goes;
  // for a key without a text the plain text "help not found for rule " + key.
  std::string get(std::string_view ruleName) const;
  // The same with the heading filled in; the title is HTML-escaped.
  std::string get(std::string_view ruleName, std::string_view title) const;
  // The document for a JSON entry {"title": ..., "content": ...}; throws
  // nlohmann::json::exception when the text is not such an object.
  std::string getDocument(std::string_view jsonData) const;
  std::string getStyle() const;

 private:
  std::string document(std::string_view content) const;

  RuleHelpFont font_;
};

// Every key with a text, in byte order.
std::vector<std::string> ruleHelpKeys();
bool hasRuleHelp(std::string_view key);
// The text as plain text for a terminal: line breaks kept, list items as "- ", example
// lines indented by four blanks, tags removed and entities decoded. "help not found for rule " + key when there is none.
std::string ruleHelpText(std::string_view key);

// "&", "<", ">", "\"" and "'" as entities.
std::string htmlEscape(std::string_view text);

}  // namespace qm::rules
