#pragma once

#include <string>

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_rule.h"

namespace qm::rules {

// Reads and writes a rule configuration table as coderules.xml, walking the catalogue so
// the file lists sets and rules in catalogue order. Errors come back as text, "" on success.
class CodeRuleStoreXML {
 public:
  // Writes every set but "structure"; a rule line only for the rules that have a row.
  std::string save(DataSetValidationRule& dataSet, const std::string& fileName);
  // Fills the table with one row per catalogue rule outside "structure": the file's value
  // where it has one, the default elsewhere (an absent file gives all defaults). A value
  // that is not a whole number fitting 32 bits, or a file that exists but cannot be read,
  // leaves the table as it was and returns a message naming the file.
  std::string load(DataSetValidationRule& dataSet, const std::string& fileName);

  // The file text for the table's rows (lines ended by CR LF).
  std::string toXml(DataSetValidationRule& dataSet) const;
  // Loads from a text; `fileName` only names the source in messages.
  std::string fromXml(DataSetValidationRule& dataSet, const std::string& xml,
                      const std::string& fileName) const;

  const CodeRuleSpec& spec() const { return spec_; }

 private:
  CodeRuleSpec spec_;
};

// Fills the table with every catalogue rule outside "structure" at its default value.
void loadDefaultCodeRules(DataSetValidationRule& dataSet);

// Writes the coderules.xml of a new project: every rule at its default value. False and a
// message in `error` when the file cannot be written.
bool writeDefaultCodeRules(const std::string& path, std::string& error);

}  // namespace qm::rules
