#pragma once

#include <string>

#include "rules/data_set_validation_rule.h"

namespace qm::rules {

// ignore.xml: a "list" element with one "item" per ignore entry carrying file_name,
// group_name and rule_name. Attribute values are escaped ("&", "\"", "<", ">") so any name
// reads back intact; names without those characters are written as they are.

// The file text for every row of the table, filtered out or not, in table order (its view
// state is kept).
std::string ignoreToXml(DataSetIgnore& dataSet);
// Empties the table and fills it from the text.
void ignoreFromXml(DataSetIgnore& dataSet, const std::string& xml);

// Writes the table to `fileName`; the file routine's error text, "" on success.
std::string saveIgnore(DataSetIgnore& dataSet, const std::string& fileName);
// Empties the table and, when the file exists, fills it from the file; "" on success. A
// file that exists but cannot be read leaves the table as it was and gives a message
// naming it.
std::string loadIgnore(DataSetIgnore& dataSet, const std::string& fileName);

}  // namespace qm::rules
