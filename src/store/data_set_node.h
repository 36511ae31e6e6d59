#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/code_db_data.h"

namespace qm::store {

// Base of the node tree and of the node definition tables: the eleven shared columns (id,
// parent_id, __parent_ids, ... description) and the lookup by id.
class DataSetNodeBase : public DataSetBase {
 public:
  // Adds the shared columns; the derived table adds its own and creates the dataset.
  explicit DataSetNodeBase(std::string name);

  // Indexes the table by `id`, switches its filter off and moves to the row with that id;
  // false when there is none.
  bool gotoRecordById(std::int64_t id);
};

// Where a node sits: its path and the nearest directory, file (without extension) and type
// above it.
struct NodeData {
  std::string path;
  std::string dirName;
  std::string fileName;
  std::string typeName;
};

// The project node tree ("DataSetNode", table `node`) with the operations of the tree view.
// getPath, getNodeData, showChilds and hideChilds keep the caller's position, filter and
// sort.
class DataSetNode : public DataSetNodeBase {
 public:
  DataSetNode();

  // "/" + name for every node from the root down to the current row.
  std::string getPath();
  NodeData getNodeData();
  // Fills `__parent_ids` of every stored row, whatever the filter: the ancestors among the
  // stored rows, nearest first, ending with 0.
  void setParentIds();
  // The ancestors of row `id`, nearest first, always ending with 0.
  std::vector<std::int64_t> getParentIds(std::int64_t id);
  // `parent_id` of row `id`; 0 when there is no such row.
  std::int64_t getParentId(std::int64_t id);
  // Unfold the current row: a "dir" shows its direct children, a "file" every descendant.
  void showChilds();
  // Fold the current row: every descendant at any depth is hidden.
  void hideChilds();

 private:
  // The names from the current row up to the root (the current row's first) and the
  // node types beside them.
  struct Walk {
    std::vector<std::string> names;
    std::vector<std::string> types;
  };
  Walk walkUp();
  // Sets Boolean fields on every row whose `__parent_ids` hold `id`.
  void setOnDescendants(std::int64_t id, const std::vector<std::pair<std::string, bool>>& values);
};

}  // namespace qm::store
