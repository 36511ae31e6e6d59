/*
 * Checks the definition on a NodeDefTree snapshot, gathering at most one message per row in marks,
 * and then writes the outcome to errors_ and to the table. The names come first, because the
 * binding checks use the params they yield; unit nesting and extends options follow. A later check
 * may replace the message of an earlier one. The table is edited after the checks, so they see the
 * definition as it was at the start.
 */
#include "structure/node_def_structure_validator.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "structure/data_set_node_def.h"
#include "structure/file_name_parser.h"
#include "structure/node_def_tree.h"
#include "support/dataset_state.h"

namespace qm::structure {

namespace {

bool isWildcardName(const std::string& name) { return name == "*" || name == "+"; }
bool isNodeDataGroup(const std::string& name) { return name == "dir" || name == "file" || name == "type"; }

// Removes the filter to see all params and puts the caller's view back afterwards.
std::set<std::string> paramNames(DataSetNodeParam& nodeParam) {
  std::set<std::string> names;
  const KxDataSetState state = KxDataSetHelper::getState(nodeParam);
  nodeParam.setFiltered(false);
  for (nodeParam.first(); !nodeParam.eof(); nodeParam.next()) names.insert(nodeParam.fieldByName("name").asString());
  KxDataSetHelper::setState(nodeParam, state);
  return names;
}

}  // namespace

bool NodeDefStructureValidator::execute() {
  const std::set<std::string> defined = paramNames(nodeParam_);
  const NodeDefTree tree(nodeDef_);
  const std::vector<NodeDefRow>& rows = tree.rows();
  std::vector<std::string> marks(rows.size());

  // Names that parse, with their parameters, by node id.
  std::unordered_map<int, std::vector<std::string>> paramsOf;
  std::vector<FileNameParserResult> parsed(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    parsed[i] = FileNameParser::execute(rows[i].name);
    if (!parsed[i].ok()) {
      marks[i] = parsed[i].errorMsg;
      continue;
    }
    for (const std::string& param : parsed[i].params)
      if (!isWildcardName(param) && defined.count(param) == 0) marks[i] = "Param [" + param + "] is not defined";
    for (const std::string& value : parsed[i].values)
      if (!isNodeDataGroup(value) && defined.count(value) == 0) marks[i] = "Value {" + value + "} is not defined";
    // A name that does not parse gets no entry, so it binds nothing for its descendants: below a
    // faulty "[Entity" a defined "{Entity}" is reported as not set unless another ancestor has it.
    paramsOf.emplace(rows[i].id, parsed[i].params);
  }

  auto ancestorUses = [&](const NodeDefRow& row, const std::string& param) {
    for (int ancestor : row.ancestors) {
      auto it = paramsOf.find(ancestor);
      if (it != paramsOf.end() && std::find(it->second.begin(), it->second.end(), param) != it->second.end())
        return true;
    }
    return false;
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows marked above keep their parse or definition message through the binding checks.
    if (!marks[i].empty()) continue;
    for (const std::string& value : parsed[i].values)
      if (!isNodeDataGroup(value) && !ancestorUses(rows[i], value))
        marks[i] = "Value {" + value + "} not set in a parent node as [" + value + "]";
    // "*" and "+" bind nothing, so they may appear at every level.
    for (const std::string& param : parsed[i].params)
      if (!isWildcardName(param) && ancestorUses(rows[i], param))
        marks[i] = "Param [" + param + "] is already defined in a parent node";
  }

  std::unordered_map<int, size_t> units;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].nodeType == "dir" && rows[i].isUnit) units.emplace(rows[i].id, i);
  // Nesting takes at least two units. The map's order does not matter, since each unit marks its
  // own row.
  if (units.size() >= 2) {
    for (const auto& [id, i] : units) {
      // Ancestors run nearest first, so the message names the closest enclosing unit.
      for (int ancestor : rows[i].ancestors) {
        auto outer = units.find(ancestor);
        if (outer == units.end()) continue;
        marks[i] = "Unit can't be defined in a unit (" + rows[outer->second].name + ")";
        break;
      }
    }
  }

  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].nodeType != "class") continue;
    std::vector<size_t> extends;
    for (size_t child : tree.childrenOf(rows[i].id))
      if (rows[child].nodeType == "extends") extends.push_back(child);
    // A single extends option may be required; with two or more, each required one is marked, not
    // the class.
    if (extends.size() < 2) continue;
    for (size_t child : extends)
      if (rows[child].isRequired) marks[child] = "required is not possible, the class has more than one extends option";
  }

  errors_.clear();
  // Points into marks, which must not change size or contents from here on.
  std::unordered_map<int, const std::string*> markById;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (marks[i].empty()) continue;
    errors_.push_back({rows[i].id, rows[i].path, marks[i]});
    markById.emplace(rows[i].id, &marks[i]);
  }

  const KxDataSetState state = KxDataSetHelper::getState(nodeDef_);
  nodeDef_.setFiltered(false);
  const int id = nodeDef_.fieldIndex("id"), hasError = nodeDef_.fieldIndex("__has_error"),
            errorMsg = nodeDef_.fieldIndex("__error_msg");
  // Visits every row, not just the marked ones, so that flags and messages from an earlier run are
  // cleared.
  for (nodeDef_.first(); !nodeDef_.eof(); nodeDef_.next()) {
    auto it = markById.find(static_cast<int>(nodeDef_.asInteger(id)));
    nodeDef_.edit();
    nodeDef_.setAsBoolean(hasError, it != markById.end());
    nodeDef_.setAsString(errorMsg, it != markById.end() ? *it->second : std::string());
    nodeDef_.post();
  }
  KxDataSetHelper::setState(nodeDef_, state);
  return errors_.empty();
}

}  // namespace qm::structure
