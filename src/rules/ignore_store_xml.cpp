/*
 * Turns the ignore table into XML text and back, and moves that text to and from a file. Both
 * conversions take the table's view state first and put it back last, so the walk or refill in
 * between does not disturb the caller's view.
 */
#include "rules/ignore_store_xml.h"

#include "support/dataset_state.h"
#include "support/file_helper.h"
#include "support/markup_block_reader.h"
#include "support/stored_file.h"
#include "support/tag_writer.h"

namespace qm::rules {

std::string ignoreToXml(DataSetIgnore& dataSet) {
  KxDataSetState state = KxDataSetHelper::getState(dataSet);
  // A filtered view must not drop the hidden entries from the file.
  dataSet.setFiltered(false);
  KxTagDocumentBuffer buffer;
  KxTagDocument doc(buffer);
  doc.openTag("list", {}, true, true);
  // Looked up once, the fields are then read through the table's cursor, so each pass yields the
  // row that first() or next() has reached.
  Field fileName = dataSet.fieldByName("file_name");
  Field groupName = dataSet.fieldByName("group_name");
  Field ruleName = dataSet.fieldByName("rule_name");
  for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
    doc.openTag("item",
                {{"file_name", fileName.asString()},
                 {"group_name", groupName.asString()},
                 {"rule_name", ruleName.asString()}},
                true, true);
    doc.closeTag("item", {}, true);
  }
  doc.closeTag("list", {}, true);
  KxDataSetHelper::setState(dataSet, state);
  return buffer.toString();
}

void ignoreFromXml(DataSetIgnore& dataSet, const std::string& xml) {
  KxDataSetState state = KxDataSetHelper::getState(dataSet);
  // Emptied before the first add, so entries from the text replace the old ones instead of joining
  // them.
  dataSet.emptyDataSet();
  const std::string list = markup::getFirstBlockByTagname(xml, "list");
  for (const std::string& item : markup::getBlocksByTagname(list, "item"))
    dataSet.add(markup::getDecodedAttributeValue(item, "file_name"),
                markup::getDecodedAttributeValue(item, "group_name"),
                markup::getDecodedAttributeValue(item, "rule_name"));
  KxDataSetHelper::setState(dataSet, state);
}

std::string saveIgnore(DataSetIgnore& dataSet, const std::string& fileName) {
  return KxFileHelper::strToFile(ignoreToXml(dataSet), fileName);
}

std::string loadIgnore(DataSetIgnore& dataSet, const std::string& fileName) {
  std::string xml, error;
  // Reading comes before any change to the table: on failure the error goes back and ignoreFromXml
  // is not reached.
  if (!readStoredFile(fileName, xml, error)) return error;
  ignoreFromXml(dataSet, xml);
  return {};
}

}  // namespace qm::rules
