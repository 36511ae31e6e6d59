/*
 * Converts the node definitions and their parameters to an XML document and back, and loads or
 * saves that document as a file. Writing walks both tables row by row, with hidden rows included.
 * Reading first builds scratch tables and replaces the caller's rows only once the whole text has
 * been accepted, so a faulty document leaves the caller's tables as they were. Loading and saving
 * report problems as text, where an empty string means success.
 */
#include "structure/structure_xml.h"

#include <charconv>
#include <utility>
#include <vector>

#include "structure/node_param_list.h"
#include "support/dataset_state.h"
#include "support/file_helper.h"
#include "support/markup_block_reader.h"
#include "support/stored_file.h"
#include "support/tag_writer.h"
#include "support/text.h"

namespace qm::structure {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Booleans as "1"/"0" (unset is false), integers in decimal, an unset integer as "".
std::string attributeText(MemTable& table, const char* fieldName) {
  Field field = table.fieldByName(fieldName);
  // Booleans are handled before the null check, so an unset one is written as "0" and not as an
  // empty text.
  if (field.type() == FieldType::Boolean) return field.asBoolean() ? "1" : "0";
  if (field.isNull()) return {};
  return field.asString();
}

// Attributes written in addition to the common ones, chosen by node type; an unknown type gets
// none. The lists are static because a reference to them is returned. The reader has its own
// choice of attributes by type, so a new attribute has to be handled there too.
const std::vector<const char*>& typeAttributes(std::string_view nodeType) {
  static const std::vector<const char*> dir = {"is_unit"};
  static const std::vector<const char*> file = {"file_type"};
  static const std::vector<const char*> cls = {"is_abstract", "is_final", "is_readonly"};
  static const std::vector<const char*> method = {"is_final", "is_static", "access"};
  static const std::vector<const char*> property = {"is_readonly", "is_static", "access"};
  static const std::vector<const char*> none;
  if (nodeType == "dir") return dir;
  if (nodeType == "file") return file;
  if (nodeType == "class") return cls;
  if (nodeType == "method") return method;
  if (nodeType == "property") return property;
  return none;
}

// Accepts the "1" the writer produces and also "true" in any letter case; everything else,
// including an empty text, is false.
bool stringToBoolean(std::string_view s) { return s == "1" || text::equalsIgnoreCase(s, "true"); }

// The whole text must be one number that fits an int: " +12 " gives 12, while "12a", "+" and an
// overflowing number fail. The plus sign is removed by hand because from_chars does not accept it.
// After a failure the value may already have changed ("12a" leaves 12), so callers must not use
// it.
bool parseInteger(std::string_view s, int& value) {
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string attribute(const std::string& block, const char* name) {
  return markup::getDecodedAttributeValue(block, name);
}

// Moves every row of `from` into `to`, which is emptied first.
void replaceRows(MemTable& to, MemTable& from) {
  to.emptyDataSet();
  for (from.first(); !from.eof(); from.next()) {
    to.append();
    to.copyFieldsFrom(from);
    to.post();
  }
}

}  // namespace

// Walking the tables moves their cursors and the filters are switched off, so the state of both is
// taken first and put back at the end.
std::string dataSetToXml(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam) {
  KxDataSetState nodeState = KxDataSetHelper::getState(nodeDef);
  KxDataSetState paramState = KxDataSetHelper::getState(nodeParam);
  // Hidden rows are written too: a filtered view must not shrink the file.
  nodeParam.setFiltered(false);
  nodeDef.setFiltered(false);

  KxTagDocumentBuffer buffer;
  KxTagDocument doc(buffer);
  doc.openTag("structure", {}, true, true);
  doc.openTag("nodes", {}, true, true);
  for (nodeDef.first(); !nodeDef.eof(); nodeDef.next()) {
    Attributes attributes;
    for (const char* name : {"id", "parent_id", "node_type", "name", "description", "is_required",
                             "code_rules_id"})
      attributes.emplace_back(name, attributeText(nodeDef, name));
    // A "method" row, for example, gets the seven common attributes followed by is_final,
    // is_static and access.
    for (const char* name : typeAttributes(nodeDef.fieldByName("node_type").asString()))
      attributes.emplace_back(name, attributeText(nodeDef, name));
    doc.inlineTag("node", attributes, true);
  }
  doc.closeTag("nodes", {}, true);
  doc.openTag("params", {}, true, true);
  for (nodeParam.first(); !nodeParam.eof(); nodeParam.next()) {
    Attributes attributes;
    for (const char* name : {"name", "description", "min_char_count", "max_char_count"})
      attributes.emplace_back(name, attributeText(nodeParam, name));
    // Written as a word, unlike the other booleans: the reader compares with exactly "True", so a
    // "1" here would load as false.
    attributes.emplace_back("use_values",
                            nodeParam.fieldByName("use_values").asBoolean() ? "True" : "False");
    doc.openTag("param", attributes, true, true);
    doc.openTag("values", {}, true, true);
    doc.text(nodeParam.fieldByName("values").asString(), true, true);
    doc.closeTag("values", {}, true);
    doc.closeTag("param", {}, true);
  }
  doc.closeTag("params", {}, true);
  doc.closeTag("structure", {}, true);

  KxDataSetHelper::setState(nodeParam, paramState);
  KxDataSetHelper::setState(nodeDef, nodeState);
  return buffer.toString();
}

// Returns an empty string on success, otherwise a message naming the source. Every check happens
// before the caller's tables are touched, so a new check belongs above the point where the rows
// are replaced.
std::string structureXmlToDataSet(const std::string& xml, DataSetNodeDef& nodeDef,
                                  DataSetNodeParam& nodeParam, const std::string& fileName) {
  const std::string source = fileName.empty() ? std::string("structure.xml") : fileName;
  auto fault = [&](const std::string& problem) {
    return "Error reading \"" + source + "\": " + problem;
  };

  DataSetNodeDef nodes;
  IdToParentIdList ids;
  const std::vector<std::string> nodeBlocks = markup::getBlocksByTagname(xml, "node");
  int rootId = 0;
  for (size_t i = 0; i < nodeBlocks.size(); ++i) {
    const std::string& block = nodeBlocks[i];
    int id = 0, parentId = 0;
    const std::string idText = attribute(block, "id");
    const std::string parentText = attribute(block, "parent_id");
    if (!parseInteger(idText, id)) return fault("node id \"" + idText + "\" is not a number");
    // The parent id of the first node is not read, so it may be empty or no number at all.
    if (i > 0 && !parseInteger(parentText, parentId))
      return fault("parent id \"" + parentText + "\" of node " + idText + " is not a number");
    // The first node is the root, and the root is node 1 whatever the file says: the
    // file's root id and 1 trade places, so a node that had id 1 keeps its children.
    if (i == 0) rootId = id;
    // With a root id of 7 in the file, 7 becomes 1 and 1 becomes 7, while 5 stays 5. Parent ids go
    // through the same swap, so children of 7 end up under 1. The lambda copies rootId and
    // therefore has to be created after it is set.
    auto asLoaded = [rootId](int fileId) { return fileId == rootId ? 1 : fileId == 1 ? rootId : fileId; };
    id = asLoaded(id);
    parentId = i == 0 ? 0 : asLoaded(parentId);
    // The swap is one to one, so ids that differ in the file still differ here and only real
    // duplicates are refused. The message shows the id as written in the file, not the swapped
    // one.
    if (!ids.add(id, parentId)) return fault("node id " + idText + " is used more than once");

    nodes.append();
    nodes.fieldByName("id").setAsInteger(id);
    nodes.fieldByName("parent_id").setAsInteger(parentId);
    // The root gets fixed values; whatever the file says about its name, type, flags or code rules
    // is ignored.
    if (i == 0) {
      nodes.fieldByName("name").setAsString("root");
      nodes.fieldByName("description").setAsString("");
      nodes.fieldByName("node_type").setAsString("dir");
      nodes.fieldByName("is_unit").setAsBoolean(false);
      nodes.fieldByName("is_required").setAsBoolean(true);
      nodes.fieldByName("code_rules_id").setAsInteger(1);
      nodes.post();
      continue;
    }
    const std::string nodeType = attribute(block, "node_type");
    nodes.fieldByName("name").setAsString(attribute(block, "name"));
    nodes.fieldByName("description").setAsString(attribute(block, "description"));
    nodes.fieldByName("node_type").setAsString(nodeType);
    const std::string rulesText = attribute(block, "code_rules_id");
    int codeRules = kCodeRulesInherited;
    if (!rulesText.empty() && rulesText != "0" && !parseInteger(rulesText, codeRules))
      return fault("code rules id \"" + rulesText + "\" of node " + idText + " is not a number");
    // An empty text or "0" already kept the inherited value above; this catches zero in another
    // spelling, such as "00" or "+0".
    if (codeRules == 0) codeRules = kCodeRulesInherited;
    nodes.fieldByName("code_rules_id").setAsInteger(codeRules);
    std::vector<const char*> flags;
    if (nodeType == "dir") flags = {"is_unit"};
    if (nodeType == "class") flags = {"is_abstract", "is_final", "is_readonly"};
    if (nodeType == "method") flags = {"is_final", "is_static"};
    if (nodeType == "property") flags = {"is_readonly", "is_static"};
    for (const char* flag : flags) nodes.fieldByName(flag).setAsBoolean(stringToBoolean(attribute(block, flag)));
    if (nodeType == "method" || nodeType == "property")
      nodes.fieldByName("access").setAsString(attribute(block, "access"));
    nodes.fieldByName("is_required").setAsBoolean(stringToBoolean(attribute(block, "is_required")));
    nodes.post();
  }

  DataSetNodeParam params;
  for (const std::string& block : markup::getBlocksByTagname(xml, "param")) {
    // An unset count is written as an empty text and comes back as 0; only a text that is present
    // but not a number is an error.
    int minChars = 0, maxChars = 0;
    const std::string minText = attribute(block, "min_char_count");
    const std::string maxText = attribute(block, "max_char_count");
    const std::string name = attribute(block, "name");
    if (!minText.empty() && !parseInteger(minText, minChars))
      return fault("min_char_count \"" + minText + "\" of param \"" + name + "\" is not a number");
    if (!maxText.empty() && !parseInteger(maxText, maxChars))
      return fault("max_char_count \"" + maxText + "\" of param \"" + name + "\" is not a number");
    params.append();
    params.fieldByName("name").setAsString(name);
    params.fieldByName("description").setAsString(attribute(block, "description"));
    params.fieldByName("min_char_count").setAsInteger(minChars);
    params.fieldByName("max_char_count").setAsInteger(maxChars);
    params.fieldByName("use_values").setAsBoolean(attribute(block, "use_values") == "True");
    params.fieldByName("values").setAsString(markup::getContent(block, "values"));
    params.post();
  }

  // From here on nothing returns an error, so both tables are replaced together or not at all.
  KxDataSetState nodeState = KxDataSetHelper::getState(nodeDef);
  KxDataSetState paramState = KxDataSetHelper::getState(nodeParam);
  replaceRows(nodeDef, nodes);
  replaceRows(nodeParam, params);
  KxDataSetHelper::setState(nodeParam, paramState);
  KxDataSetHelper::setState(nodeDef, nodeState);
  nodeDef.disableControls();
  // These calls wait until all rows are in place, because the loop above accepts a child listed
  // before its parent.
  nodeDef.setParentIds();
  nodeDef.setCodeRuleIds();
  nodeDef.setAcceptAll();
  nodeDef.sortDataSet();
  nodeDef.enableControls();
  // Comes after the saved state is put back, so a load ends on the first row and not on the row
  // that was current before.
  nodeDef.first();
  nodeParam.setIndexFieldNames("name");
  nodeParam.first();
  return {};
}

// If the file cannot be read, its error is returned before any parsing and both tables keep their
// rows.
std::string loadStructureFile(const std::string& fileName, DataSetNodeDef& nodeDef,
                              DataSetNodeParam& nodeParam) {
  std::string xml, error;
  if (!readStoredFile(fileName, xml, error)) return error;
  return structureXmlToDataSet(xml, nodeDef, nodeParam, fileName);
}

// The whole document is built in memory before the file is written.
std::string saveStructureFile(const std::string& fileName, DataSetNodeDef& nodeDef,
                              DataSetNodeParam& nodeParam) {
  return KxFileHelper::strToFile(dataSetToXml(nodeDef, nodeParam), fileName);
}

// Works on tables of its own, holding what createRoot adds and no parameters. The error text is
// set on every call, so a message left from an earlier one is cleared on success.
bool writeEmptyStructureXml(const std::string& path, std::string& error) {
  DataSetNodeDef nodeDef;
  DataSetNodeParam nodeParam;
  nodeDef.createRoot();
  error = saveStructureFile(path, nodeDef, nodeParam);
  return error.empty();
}

}  // namespace qm::structure
