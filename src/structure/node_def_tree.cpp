/*
 * Copies the definition table into rows in memory and derives each row's ancestors, level, path
 * and children from the parent ids. The constructor does this in two passes, reading first and
 * linking second; find and childrenOf are then plain lookups. Later edits of the table do not
 * reach the tree.
 */
#include "structure/node_def_tree.h"

#include <algorithm>
#include <unordered_set>

#include "structure/data_set_node_def.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

// A "class" named "Shop" gives "C:Shop", while dirs and files keep their plain name. The test for
// an empty type also protects the access to its first character.
std::string nodeDefPathPart(const std::string& nodeType, const std::string& name) {
  if (nodeType == "dir" || nodeType == "file" || nodeType.empty()) return name;
  return std::string(1, text::asciiUpper(nodeType[0])) + ":" + name;
}

NodeDefTree::NodeDefTree(DataSetNodeDef& nodeDef) {
  const KxDataSetState state = KxDataSetHelper::getState(nodeDef);
  nodeDef.setFiltered(false);
  const int id = nodeDef.fieldIndex("id"), parentId = nodeDef.fieldIndex("parent_id"),
            nodeType = nodeDef.fieldIndex("node_type"), name = nodeDef.fieldIndex("name"),
            access = nodeDef.fieldIndex("access"), isRequired = nodeDef.fieldIndex("is_required"),
            isUnit = nodeDef.fieldIndex("is_unit"), isAbstract = nodeDef.fieldIndex("is_abstract"),
            isFinal = nodeDef.fieldIndex("is_final"), isReadonly = nodeDef.fieldIndex("is_readonly"),
            isStatic = nodeDef.fieldIndex("is_static");
  for (nodeDef.first(); !nodeDef.eof(); nodeDef.next()) {
    NodeDefRow row;
    row.id = static_cast<int>(nodeDef.asInteger(id));
    row.parentId = static_cast<int>(nodeDef.asInteger(parentId));
    row.nodeType = nodeDef.asString(nodeType);
    row.name = nodeDef.asString(name);
    row.access = nodeDef.asString(access);
    row.isRequired = nodeDef.asBoolean(isRequired);
    row.isUnit = nodeDef.asBoolean(isUnit);
    row.isAbstract = nodeDef.asBoolean(isAbstract);
    row.isFinal = nodeDef.asBoolean(isFinal);
    row.isReadonly = nodeDef.asBoolean(isReadonly);
    row.isStatic = nodeDef.asBoolean(isStatic);
    // The first row of an id wins, as a lookup by id would find it.
    byId_.emplace(row.id, rows_.size());
    rows_.push_back(std::move(row));
  }
  KxDataSetHelper::setState(nodeDef, state);

  // Linking waits until all rows are read, since a parent may come after its child and growing
  // rows_ could move the rows that find points to.
  for (size_t i = 0; i < rows_.size(); ++i) {
    NodeDefRow& row = rows_[i];
    children_[row.parentId].push_back(i);
    // A cycle in a hand-edited file ends the chain like a missing parent does.
    std::unordered_set<int> seen{row.id};
    // With file 3 below dir 2 below root 1, row 3 gets the ancestors 2 and 1 and so level 3.
    for (const NodeDefRow* p = find(row.parentId); p != nullptr && seen.insert(p->id).second; p = find(p->parentId))
      row.ancestors.push_back(p->id);
    row.level = static_cast<int>(row.ancestors.size()) + 1;
    maxLevel_ = std::max(maxLevel_, row.level);
    // The chain is stored nearest first, so it is walked backwards to start the path at the root.
    for (auto a = row.ancestors.rbegin(); a != row.ancestors.rend(); ++a) {
      const NodeDefRow& ancestor = rows_[byId_.at(*a)];
      row.path += "/" + nodeDefPathPart(ancestor.nodeType, ancestor.name);
    }
    row.path += "/" + nodeDefPathPart(row.nodeType, row.name);
  }
}

const NodeDefRow* NodeDefTree::find(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &rows_[it->second];
}

const std::vector<size_t>& NodeDefTree::childrenOf(int id) const {
  // A shared empty list lets the method return a reference for a node without children.
  static const std::vector<size_t> none;
  auto it = children_.find(id);
  return it == children_.end() ? none : it->second;
}

}  // namespace qm::structure
