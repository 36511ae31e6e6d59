#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/kx_string_list.h"

namespace qm::rules {

// The kind of value a rule takes; the order is fixed (stored values depend on it).
enum class CodeRuleValueType {
  CTBoolean,     // 0 = off, 1 = on
  CTIntRange,    // the limit; 0 = rule not used
  CTOptionList,  // the key of the chosen option; 0 = rule not used
};

// One rule of the catalogue.
class CodeRule {
 public:
  CodeRule(std::string name, std::string text, CodeRuleValueType valueType, std::int32_t def = 0)
      : name(std::move(name)), text(std::move(text)), valueType(valueType), defaultValue(def) {}

  std::string name;  // key in files and results, e.g. "max_line_count"
  std::string text;  // label shown to the user
  CodeRuleValueType valueType;
  std::int32_t defaultValue = 0;
  // Option rules only, in their order: key (a decimal integer as text) and label.
  KxStringList valueList;

  bool isInteger() const { return valueType == CodeRuleValueType::CTIntRange; }
  // Appends an option; an empty text means the key itself is the label.
  void add(std::string_view value, std::string_view text);
  // The text of the last option with this key, "" when there is none.
  std::string getValue(std::string_view key) const;
  bool hasOption(std::string_view key) const;
};

// The rules of one set in catalogue order, with a name index.
class CodeRuleList {
 public:
  // Throws std::logic_error for a second rule of the same name.
  CodeRule& addRule(std::string_view name, std::string_view text, CodeRuleValueType valueType);
  const CodeRule* getRuleByName(std::string_view name) const;

  size_t count() const { return rules_.size(); }
  const CodeRule& operator[](size_t i) const { return *rules_[i]; }
  auto begin() const { return rules_.begin(); }
  auto end() const { return rules_.end(); }

 private:
  std::vector<std::unique_ptr<CodeRule>> rules_;
  std::map<std::string, size_t, std::less<>> index_;
};

// A group of rules ("function_argument").
class CodeRuleSet {
 public:
  CodeRuleSet(std::string name, std::string text) : name(std::move(name)), text(std::move(text)) {}

  std::string name;
  std::string text;
  CodeRuleList ruleList;

  CodeRule& addRule(std::string_view name, std::string_view text, std::int32_t def,
                    CodeRuleValueType valueType);
};

// The sets in catalogue order.
class CodeRuleSetList {
 public:
  // An empty text gives the name with its first character upper-cased.
  CodeRuleSet& addSet(std::string_view name, std::string_view text = {});
  int getRuleCount() const;

  size_t count() const { return sets_.size(); }
  const CodeRuleSet& operator[](size_t i) const { return *sets_[i]; }
  auto begin() const { return sets_.begin(); }
  auto end() const { return sets_.end(); }

 private:
  std::vector<std::unique_ptr<CodeRuleSet>> sets_;
};

// The fixed catalogue of every rule the validator knows, built in full on construction and
// read-only afterwards. Iterate `ruleSetList` for the catalogue order.
class CodeRuleSpec {
 public:
  CodeRuleSpec();

  // Case-sensitive; nullptr when absent.
  const CodeRuleSet* getRuleSet(std::string_view groupName) const;
  const CodeRule* getRule(std::string_view groupName, std::string_view ruleName) const;

  const CodeRuleSetList& ruleSetList() const { return ruleSetList_; }

  // The set whose results the node structure validation records; never stored in files.
  static constexpr std::string_view kStructureSet = "structure";

 private:
  static void addRequireNameFormat(CodeRuleSet& ruleSet, std::int32_t codeFormattingTypeDefault,
                                   bool useMaxWordCount);

  CodeRuleSetList ruleSetList_;
};

}  // namespace qm::rules
