/*
 * Keeps a tree as flat rows linked by `parent_id` and answers questions about it in two
 * directions. Ancestors are found by following parent links upwards; descendants are found by
 * searching the ancestor lists in `__parent_ids`. Folding, and unfolding a "file" row, therefore
 * rely on setParentIds having filled those lists for the current tree. Many operations move the
 * cursor or change index and filter, so the path and folding methods save the dataset state first
 * and restore it at the end.
 */
#include "store/data_set_node.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "store/snapshot_schema.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::store {

namespace {

// Compares whole list parts, since a substring search would find 1 in "12,0".
bool listHolds(std::string_view commaList, std::int64_t id) {
  const std::string wanted = std::to_string(id);
  for (const std::string& part : text::split(commaList, ','))
    if (part == wanted) return true;
  return false;
}

// Cuts at the last dot only: "a.b.php" gives "a.b", and ".php" gives an empty string.
std::string withoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

DataSetNodeBase::DataSetNodeBase(std::string name) : DataSetBase(std::move(name)) {
  setFieldDefs(nodeBaseColumns());
}

bool DataSetNodeBase::gotoRecordById(std::int64_t id) {
  setIndexFieldNames("id");
  setFiltered(false);
  return findKey({Value(id)});
}

DataSetNode::DataSetNode() : DataSetNodeBase("DataSetNode") {
  const TableDef* node = findTable("node");
  // The base constructor has already added the shared columns, so adding starts behind them; this
  // needs the `node` table to list those columns first.
  for (size_t i = nodeBaseColumns().size(); i < node->columns.size(); ++i)
    addField(node->columns[i]);
  createDataSet();
}

std::int64_t DataSetNode::getParentId(std::int64_t id) {
  setIndexFieldNames("id");
  if (!findKey({Value(id)})) return 0;
  return fieldByName("parent_id").asInteger();
}

// With row 7 under 3 and 3 under 1, the result for 7 is 3, 1, 0. Each getParentId call moves the
// cursor, hence the bookmark around the loop.
std::vector<std::int64_t> DataSetNode::getParentIds(std::int64_t id) {
  const Bookmark position = getBookmark();
  std::vector<std::int64_t> ids;
  // A parent chain that runs in a circle ends where it would repeat itself.
  for (std::int64_t p = getParentId(id);
       p > 0 && p != id && std::find(ids.begin(), ids.end(), p) == ids.end(); p = getParentId(p))
    ids.push_back(p);
  ids.push_back(0);
  gotoBookmark(position);
  return ids;
}

void DataSetNode::setParentIds() {
  // Every parent link is collected in one pass, so each chain is followed in memory rather
  // than by one key lookup per ancestor; the chains go straight into the stored rows.
  const int idField = fieldIndex("id");
  const int parentIdField = fieldIndex("parent_id");
  const int parentIdsField = fieldIndex("__parent_ids");
  std::unordered_map<std::int64_t, std::int64_t> parentOf;
  parentOf.reserve(static_cast<size_t>(totalRowCount()));
  // If an id occurs twice, emplace keeps the parent of the first row.
  for (RowId row = 0; row < rowLimit(); ++row)
    if (rowExists(row)) parentOf.emplace(integerAt(row, idField), integerAt(row, parentIdField));
  auto parentIdOf = [&parentOf](std::int64_t id) -> std::int64_t {
    const auto it = parentOf.find(id);
    return it == parentOf.end() ? 0 : it->second;
  };
  std::vector<std::int64_t> ids;
  std::string chain;
  // A 64-bit integer needs at most 20 characters, sign included, and to_chars writes no
  // terminator.
  char digits[24];
  disableControls();
  for (RowId row = 0; row < rowLimit(); ++row) {
    if (!rowExists(row)) continue;
    const std::int64_t id = integerAt(row, idField);
    ids.clear();
    // A parent chain that runs in a circle ends where it would repeat itself.
    for (std::int64_t p = parentIdOf(id);
         p > 0 && p != id && std::find(ids.begin(), ids.end(), p) == ids.end(); p = parentIdOf(p))
      ids.push_back(p);
    chain.clear();
    for (std::int64_t p : ids) {
      chain.append(digits, std::to_chars(digits, digits + sizeof digits, p).ptr);
      chain += ',';
    }
    // A row without stored ancestors gets just "0"; the others end like "3,1,0".
    chain += '0';
    putTextAt(row, parentIdsField, chain);
  }
  enableControls();
}

// Leaves the index on `id` and the filter off, so getNodeData restores the state after it. The
// starting id is put in `seen` first, which ends a circular chain before any row repeats.
DataSetNode::Walk DataSetNode::walkUp() {
  Walk walk;
  if (currentRow() == kNoRow) return walk;
  walk.names.push_back(fieldByName("name").asString());
  walk.types.push_back(fieldByName("node_type").asString());
  std::int64_t parent = fieldByName("parent_id").asInteger();
  std::unordered_set<std::int64_t> seen{fieldByName("id").asInteger()};
  // Ancestors may be filtered out of the current view, yet they belong to the path.
  setFiltered(false);
  setIndexFieldNames("id");
  while (seen.insert(parent).second && findKey({Value(parent)})) {
    walk.names.push_back(fieldByName("name").asString());
    walk.types.push_back(fieldByName("node_type").asString());
    parent = fieldByName("parent_id").asInteger();
  }
  return walk;
}

std::string DataSetNode::getPath() { return getNodeData().path; }

NodeData DataSetNode::getNodeData() {
  const KxDataSetState state = KxDataSetHelper::getState(*this);
  const Walk walk = walkUp();
  KxDataSetHelper::setState(*this, state);

  NodeData data;
  // The walk begins at the current row, so names c, b, a are read backwards to give "/a/b/c".
  for (auto name = walk.names.rbegin(); name != walk.names.rend(); ++name) data.path += "/" + *name;
  // Index 0 is the current row itself and is skipped; the first match of each type is the nearest
  // one.
  for (size_t i = 1; i < walk.names.size(); ++i) {
    const std::string& type = walk.types[i];
    if (type == "dir" && data.dirName.empty()) data.dirName = walk.names[i];
    if (type == "file" && data.fileName.empty()) data.fileName = withoutExtension(walk.names[i]);
    if (type == "type" && data.typeName.empty()) data.typeName = walk.names[i];
  }
  return data;
}

void DataSetNode::setOnDescendants(std::int64_t id,
                                   const std::vector<std::pair<std::string, bool>>& values) {
  // Rows are gathered before any is edited, so that posting cannot disturb the walk. Only rows
  // passing the active filter are visited, which is why callers switch it off.
  std::vector<Bookmark> rows;
  for (first(); !eof(); next())
    if (listHolds(fieldByName("__parent_ids").asString(), id)) rows.push_back(getBookmark());
  for (const Bookmark& row : rows) {
    if (!gotoBookmark(row)) continue;
    edit();
    for (const auto& [field, value] : values) fieldByName(field).setAsBoolean(value);
    post();
  }
}

void DataSetNode::showChilds() {
  if (currentRow() == kNoRow) return;
  const KxDataSetState state = KxDataSetHelper::getState(*this);
  const std::int64_t id = fieldByName("id").asInteger();
  const std::string nodeType = fieldByName("node_type").asString();
  edit();
  fieldByName("has_visible_childs").setAsBoolean(true);
  post();
  if (nodeType == "dir") {
    // This replaces the caller's filter, which returns with the saved state.
    setFilter("parent_id=" + std::to_string(id));
    setFiltered(true);
    std::vector<Bookmark> children;
    for (first(); !eof(); next()) children.push_back(getBookmark());
    for (const Bookmark& child : children) {
      if (!gotoBookmark(child)) continue;
      edit();
      fieldByName("is_visible").setAsBoolean(true);
      post();
    }
  } else if (nodeType == "file") {
    setFiltered(false);
    setOnDescendants(id, {{"is_visible", true}});
  }
  KxDataSetHelper::setState(*this, state);
}

void DataSetNode::hideChilds() {
  if (currentRow() == kNoRow) return;
  const KxDataSetState state = KxDataSetHelper::getState(*this);
  const std::int64_t id = fieldByName("id").asInteger();
  edit();
  fieldByName("has_visible_childs").setAsBoolean(false);
  post();
  setFiltered(false);
  // Clearing `has_visible_childs` below as well keeps nested rows from counting as unfolded when
  // this row is opened again.
  setOnDescendants(id, {{"is_visible", false}, {"has_visible_childs", false}});
  KxDataSetHelper::setState(*this, state);
}

}  // namespace qm::store
