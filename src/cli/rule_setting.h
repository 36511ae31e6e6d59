#pragma once

#include <cstdint>
#include <string>

#include "rules/code_rule_spec.h"

namespace qm::cli {

// The limits the rules editor allows for a number rule.
inline constexpr std::int32_t kMaxRuleLimit = 10000;

// Finds a configurable rule of the catalogue ("structure" rules are not configurable).
// Returns nullptr and the message in `error` when the set or the rule is unknown.
const rules::CodeRule* findConfigurableRule(const rules::CodeRuleSpec& spec, const std::string& groupName,
                                            const std::string& ruleName, std::string& error);

// Reads a value as given on the command line for that rule: yes/no (1/0, on/off,
// true/false) for a switch, 0 to 10000 for a limit, an option key or its text for an option
// rule. Returns "" and the value, or the message naming what the rule accepts.
std::string parseRuleValue(const rules::CodeRule& rule, const std::string& ruleId, const std::string& text,
                           std::int32_t& value);

// A value as the rules list shows it ("yes", "1000", "2 PascalCase"); a stored value the
// rule cannot take is followed by " (out of range)".
std::string ruleValueText(const rules::CodeRule& rule, std::int32_t value);
bool isRuleValueInRange(const rules::CodeRule& rule, std::int32_t value);

}  // namespace qm::cli
