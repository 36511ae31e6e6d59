#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/mem_table.h"

namespace qm::structure {

// Values of `code_rules_id` besides a configuration id.
inline constexpr int kCodeRulesInherited = -1;
inline constexpr int kCodeRulesNoValidation = -2;

// The node that was cut or copied, as remembered for a later paste.
struct DataSetNodeDefItem {
  int id = 0;
  std::string nodeType;
  std::string nodeName;
  int level = 0;
  int parentId = 0;
  std::vector<std::string> parentIds;
};

// The project's node structure definition: a tree of named nodes (dir, file, class, method
// ...) rooted at node 1, kept in tree order (`sequence`). The operations of the structure
// editor work on the current row and keep the table's view state (filter, order, position)
// unless they name the row they end on.
//
// Fields: the eleven node base fields (id, parent_id, __parent_ids, __rulename, sequence,
// level, node_type, name, is_required, __accept_all, description), then file_type,
// code_rules_id, __code_rules_id, is_unit, access, is_abstract, is_final, is_magic,
// is_readonly, is_static, __has_error, __error_msg.
class DataSetNodeDef : public MemTable {
 public:
  DataSetNodeDef();

  // Appends a node below `parentId` and returns its id (largest id, at least 1, plus one).
  int addNodeDef(std::string_view nodeType, int parentId, std::string_view nodeDefName);

  // Derived fields, recomputed for every row.
  void setParentIds();
  void setCodeRuleIds();
  void setAcceptAll();
  // Rebuilds the table in tree order from node 1; unreachable rows and rows of an unknown
  // type are dropped.
  void sortDataSet();

  // The chain of ancestors of `id`, nearest first, ending with 0 (the id itself excluded).
  std::vector<int> getParentIds(int id);
  // 0 when the id is absent.
  int getParentId(int id);

  // Moves to the row with that id, with any filter removed.
  bool gotoId(int id);
  // The path of the current node from the root ("/root/src/Controller.php/C:Shop").
  std::string getPath();

  // Clipboard of the editor.
  void setMoveItem();
  void setCopyItem();
  const std::string& itemAction() const { return itemAction_; }
  const DataSetNodeDefItem& item() const { return item_; }
  void clearItem();
  // The refusal for pasting the item onto the current row, "" when it may be pasted.
  std::string getPasteError();
  bool canPaste() { return getPasteError().empty(); }
  // Pastes onto the current row; "" on success, otherwise the refusal (nothing changed).
  std::string pasteItem();

  // Deep copy of `sourceId` and its subtree below `targetId`; returns the new id. Throws
  // std::runtime_error "Node \"<id>\" not found" when the source is absent.
  int copyNode(int sourceId, int targetId);

  // Deletes the current node and its subtree and moves to its parent.
  void deleteNode();
  // Deletes the current dir node and hands its children to its parent; "" on success,
  // otherwise the refusal (nothing changed).
  std::string deleteNodeKeepChilds();
  // Makes the current node a child of its grandparent and moves to the grandparent; ""
  // on success, otherwise the refusal (nothing changed).
  std::string moveNodeOneUp();

  // Empties the table and adds the root node: id 1, "dir", "root", required, rules 1.
  void createRoot();

  // The node types in tree order (children of one parent are grouped in this order).
  static const std::vector<std::string>& nodeTypeOrder();
  // The child types the editor offers below a node type.
  static const std::vector<std::string>& childTypesOf(std::string_view nodeType);

 private:
  int maxId();
  // Ancestor chain walked over an id -> parent map of the whole table.
  static std::vector<int> chainOf(int id, const std::vector<std::pair<int, int>>& sortedParents);
  std::vector<std::pair<int, int>> parentMap();
  void deleteIds(const std::vector<int>& ids);
  void setParent(int id, int parentId);
  // Recomputes every derived field and the tree order after a change of the tree.
  void refreshTree();
  // Moves to the node in the current view, or without filter when it is filtered out.
  void moveTo(int id);
  void rememberItem(const char* action);

  std::string itemAction_;
  DataSetNodeDefItem item_;
};

// Rebuilds a node table (id, parent_id, node_type, name, sequence) in tree order: depth
// first from node 1, the children of a node grouped by type in nodeTypeOrder and each group
// by name, `sequence` numbered from 1, the table indexed by it. Unreachable rows and rows of
// an unknown type are dropped.
void sortInTreeOrder(MemTable& table);

// Parameters usable in node names: name, description, min_char_count, max_char_count,
// use_values, values (one permitted value per line, CR LF between lines).
class DataSetNodeParam : public MemTable {
 public:
  DataSetNodeParam();
  // Appends a param (min 0, max 255) with the values joined by ","; returns its id.
  int add(std::string_view name, bool useValues, const std::vector<std::string>& values);
};

// Parameter values found in project node names: id, file_id, param_name, name, value.
class DataSetNodeValue : public MemTable {
 public:
  DataSetNodeValue();
  int add(std::string_view name, std::string_view value);
};

// The node tree of a generated example project: the project node table's fields with an
// auto-increment id, then file_def_parent_id and file_def_parent_ids.
class DataSetNodeExample : public MemTable {
 public:
  DataSetNodeExample();
};

}  // namespace qm::structure
