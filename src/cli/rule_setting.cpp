/*
 * Converts rule values between the words a user types and the integers a rule stores, as the
 * rule's valueType directs. findConfigurableRule resolves the rule first; parseRuleValue then
 * reads the text, and ruleValueText writes a stored number back as words, with isRuleValueInRange
 * deciding whether to flag it. Failures come back as messages, so the caller chooses how to report
 * them.
 */
#include "cli/rule_setting.h"

#include <charconv>

#include "support/text.h"

namespace qm::cli {

namespace {

// Accepts a decimal number that fills the whole text: "12x" stops at the x and fails, and an
// overflow sets ec. from_chars takes no leading plus sign.
bool parseInt(const std::string& text, std::int32_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string optionList(const rules::CodeRule& rule) {
  std::string list;
  for (const auto& item : rule.valueList.items()) {
    if (!list.empty()) list += ", ";
    list += item.key + " (" + item.value + ")";
  }
  return list;
}

}  // namespace

const rules::CodeRule* findConfigurableRule(const rules::CodeRuleSpec& spec, const std::string& groupName,
                                            const std::string& ruleName, std::string& error) {
  // Tested ahead of the lookup, so this set gets its own message whether or not the catalogue
  // holds it.
  if (groupName == rules::CodeRuleSpec::kStructureSet) {
    error = "The rules of the set \"structure\" report the structure validation and take no value";
    return nullptr;
  }
  if (!spec.getRuleSet(groupName)) {
    error = "Rule set \"" + groupName + "\" not found";
    return nullptr;
  }
  const rules::CodeRule* rule = spec.getRule(groupName, ruleName);
  if (!rule) error = "Rule \"" + ruleName + "\" not found in the set \"" + groupName + "\"";
  return rule;
}

std::string parseRuleValue(const rules::CodeRule& rule, const std::string& ruleId, const std::string& text,
                           std::int32_t& value) {
  const std::string word = text::toLowerAscii(text::trim(text));
  switch (rule.valueType) {
    case rules::CodeRuleValueType::CTBoolean:
      if (word == "1" || word == "yes" || word == "on" || word == "true") {
        value = 1;
        return {};
      }
      if (word == "0" || word == "no" || word == "off" || word == "false") {
        value = 0;
        return {};
      }
      return "Value \"" + text + "\" is not valid for " + ruleId + ": yes or no";
    case rules::CodeRuleValueType::CTIntRange:
      // value is written before the range test, so "20000" leaves 20000 in it although a message
      // is returned; use it just when the result is empty.
      if (parseInt(word, value) && value >= 0 && value <= kMaxRuleLimit) return {};
      return "Value \"" + text + "\" is not valid for " + ruleId + ": a whole number from 0 to " +
             std::to_string(kMaxRuleLimit) + " (0: rule not used)";
    case rules::CodeRuleValueType::CTOptionList:
      for (const auto& item : rule.valueList.items()) {
        // The typed word is already lower case, so the option's name is lowered as well; "2" and
        // "PascalCase" both select an option with key 2 and that name.
        if (word == item.key || word == text::toLowerAscii(item.value)) {
          parseInt(item.key, value);
          return {};
        }
      }
      return "Value \"" + text + "\" is not valid for " + ruleId + ": one of " + optionList(rule);
  }
  return {};
}

bool isRuleValueInRange(const rules::CodeRule& rule, std::int32_t value) {
  switch (rule.valueType) {
    case rules::CodeRuleValueType::CTBoolean:
      return value == 0 || value == 1;
    case rules::CodeRuleValueType::CTIntRange:
      return value >= 0 && value <= kMaxRuleLimit;
    case rules::CodeRuleValueType::CTOptionList:
      return rule.hasOption(std::to_string(value));
  }
  return false;
}

std::string ruleValueText(const rules::CodeRule& rule, std::int32_t value) {
  std::string text;
  switch (rule.valueType) {
    case rules::CodeRuleValueType::CTBoolean:
      // A boolean stored as 7 ends up as "7 (out of range)".
      text = value == 1 ? "yes" : value == 0 ? "no" : std::to_string(value);
      break;
    case rules::CodeRuleValueType::CTIntRange:
      text = std::to_string(value);
      break;
    case rules::CodeRuleValueType::CTOptionList:
      text = std::to_string(value);
      if (rule.hasOption(text)) text += " " + rule.getValue(text);
      break;
  }
  if (!isRuleValueInRange(rule, value)) text += " (out of range)";
  return text;
}

}  // namespace qm::cli
