#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace qm::structure {

class DataSetNodeDef;

// One definition node as the validators read it.
struct NodeDefRow {
  int id = 0;
  int parentId = 0;
  int level = 0;  // 1 for a node without a parent in the table
  std::string nodeType;
  std::string name;
  std::string access;
  bool isRequired = false, isUnit = false, isAbstract = false, isFinal = false, isReadonly = false,
       isStatic = false;
  std::vector<int> ancestors;  // ids, nearest first
  std::string path;            // as DataSetNodeDef::getPath gives it ("/root/src/C:Shop")
};

// A read-only copy of the definition table, taken once per run: rows in the table's order
// (its filter ignored) with lookups by id and by parent. The table's view state is kept.
class NodeDefTree {
 public:
  explicit NodeDefTree(DataSetNodeDef& nodeDef);

  const std::vector<NodeDefRow>& rows() const { return rows_; }
  // nullptr when there is no such definition.
  const NodeDefRow* find(int id) const;
  // Positions in rows() of the children of `id`, in table order.
  const std::vector<size_t>& childrenOf(int id) const;
  int maxLevel() const { return maxLevel_; }

 private:
  std::vector<NodeDefRow> rows_;
  std::unordered_map<int, size_t> byId_;
  std::unordered_map<int, std::vector<size_t>> children_;
  int maxLevel_ = 0;
};

// The part a node adds to a definition path: its name for dir and file nodes, otherwise the
// type's first letter in upper case, ":" and the name.
std::string nodeDefPathPart(const std::string& nodeType, const std::string& name);

}  // namespace qm::structure
