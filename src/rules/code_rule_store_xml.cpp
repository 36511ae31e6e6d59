/*
 * Converts a rule configuration table to XML text and back, with the catalogue in spec_ deciding
 * which sets and rules take part and in what order. Reading goes from text to blocks, then to a
 * complete list of rows, and from there into the table, so a bad value returns its message before
 * the table is touched. Writing looks up catalogue rules in the table, so a row the catalogue does
 * not know is not written. Both directions take the table's view state first and put it back at
 * the end.
 */
#include "rules/code_rule_store_xml.h"

#include <charconv>
#include <vector>

#include "support/dataset_state.h"
#include "support/file_helper.h"
#include "support/markup_block_reader.h"
#include "support/stored_file.h"
#include "support/text.h"

namespace qm::rules {

namespace {

// One row held outside the table until all values have been accepted.
struct RuleRow {
  std::string groupName;
  std::string name;
  std::int32_t value;
};

// from_chars takes a minus sign but no plus sign, so one leading plus is dropped first: "+5" gives
// 5 and "-3" gives -3. The end test rejects trailing text such as "12a", and a number beyond 32
// bits fails through ec. After false, value may already hold the leading digits and must not be
// used.
bool parseRuleValue(std::string_view text, std::int32_t& value) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

void fillTable(DataSetValidationRule& dataSet, const std::vector<RuleRow>& rows) {
  KxDataSetState state = KxDataSetHelper::getState(dataSet);
  // The table is replaced, not merged: rows it held before do not survive a load.
  dataSet.emptyDataSet();
  Field group = dataSet.fieldByName("group_name");
  Field name = dataSet.fieldByName("name");
  Field value = dataSet.fieldByName("value");
  for (const RuleRow& row : rows) {
    dataSet.append();
    group.setAsString(row.groupName);
    name.setAsString(row.name);
    value.setAsInteger(row.value);
    dataSet.post();
  }
  KxDataSetHelper::setState(dataSet, state);
}

}  // namespace

std::string CodeRuleStoreXML::toXml(DataSetValidationRule& dataSet) const {
  KxDataSetState state = KxDataSetHelper::getState(dataSet);
  // A filter set by the caller must not hide rows from locate, or their rules would drop out of
  // the text.
  dataSet.setFiltered(false);
  std::string xml = "<config>\r\n";
  for (const auto& set : spec_.ruleSetList()) {
    if (set->name == CodeRuleSpec::kStructureSet) continue;
    xml += "  <group name=\"" + set->name + "\">\r\n";
    for (const auto& rule : set->ruleList) {
      if (!dataSet.locate("group_name;name", {Value(set->name), Value(rule->name)})) continue;
      xml += "    <rule name=\"" + rule->name + "\">" +
             std::to_string(dataSet.fieldByName("value").asInteger()) + "</rule>\r\n";
    }
    xml += "  </group>\r\n";
  }
  xml += "</config>\r\n";
  KxDataSetHelper::setState(dataSet, state);
  return xml;
}

std::string CodeRuleStoreXML::save(DataSetValidationRule& dataSet, const std::string& fileName) {
  return KxFileHelper::strToFile(toXml(dataSet), fileName);
}

std::string CodeRuleStoreXML::fromXml(DataSetValidationRule& dataSet, const std::string& xml,
                                      const std::string& fileName) const {
  const std::string config = markup::getFirstBlockByTagname(xml, "config");
  const std::vector<std::string> groups = markup::getBlocksByTagname(config, "group");
  std::vector<std::string> groupNames;
  std::vector<std::vector<std::string>> groupRules;
  // Group names and rule blocks are extracted once here, because the loops below go through them
  // again for each catalogue rule.
  for (const std::string& group : groups) {
    groupNames.push_back(markup::getAttributeValue(group, "name"));
    groupRules.push_back(markup::getBlocksByTagname(group, "rule"));
  }

  std::vector<RuleRow> rows;
  for (const auto& set : spec_.ruleSetList()) {
    if (set->name == CodeRuleSpec::kStructureSet) continue;
    for (const auto& rule : set->ruleList) {
      // The default stays in place when no block matches.
      RuleRow row{set->name, rule->name, rule->defaultValue};
      for (size_t g = 0; g < groups.size(); ++g) {
        if (groupNames[g] != set->name) continue;
        for (const std::string& ruleBlock : groupRules[g]) {
          if (markup::getAttributeValue(ruleBlock, "name") != rule->name) continue;
          const std::string text = markup::getContent(ruleBlock, "");
          if (!parseRuleValue(text, row.value))
            return "Error reading \"" + fileName + "\": the value \"" + text + "\" of rule \"" +
                   rule->name + "\" in group \"" + set->name + "\" is not a whole number";
          // This leaves just the inner loop. Within one group block the first matching rule
          // counts, but a later block of the same group overwrites it: blocks giving 1 and then 2
          // leave 2.
          break;
        }
      }
      rows.push_back(std::move(row));
    }
  }
  fillTable(dataSet, rows);
  return {};
}

std::string CodeRuleStoreXML::load(DataSetValidationRule& dataSet, const std::string& fileName) {
  std::string xml, error;
  if (!readStoredFile(fileName, xml, error)) return error;
  return fromXml(dataSet, xml, fileName);
}

void loadDefaultCodeRules(DataSetValidationRule& dataSet) {
  CodeRuleStoreXML store;
  store.fromXml(dataSet, {}, {});
}

bool writeDefaultCodeRules(const std::string& path, std::string& error) {
  DataSetValidationRule rules;
  loadDefaultCodeRules(rules);
  CodeRuleStoreXML store;
  // Assigned on success too, so an older message in error does not survive.
  error = store.save(rules, path);
  return error.empty();
}

}  // namespace qm::rules
