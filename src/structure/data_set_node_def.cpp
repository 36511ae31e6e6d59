/*
 * Keeps a tree of node definitions as flat table rows linked by id and parent_id, with helper
 * tables for parameters, values and examples. Edits of an existing tree change parent_id or add
 * and delete rows, then call refreshTree, which recomputes the derived columns and rebuilds the
 * table depth first from id 1. Tree walks start from readTree, which copies the needed fields and
 * leaves the table unfiltered in insertion order, so row positions stay usable while rows are
 * edited. That changes the view, so operations save it with a StateGuard and place the cursor by
 * id once the guard has ended.
 */
#include "structure/data_set_node_def.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "store/snapshot_schema.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

namespace {

// The fields of one row that the tree walks need, read once per operation.
struct TreeRow {
  // setRecNo counts from 1, so callers pass position + 1.
  int position = 0;  // 0-based position in the unfiltered view
  int id = 0;
  int parentId = 0;
  std::string nodeType;
  std::string name;
};

// The ids 2, 1, 0 give "2,1,0", the form that rememberItem splits again; an empty list gives "".
std::string joinIds(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) {
    if (!out.empty()) out += ',';
    out += std::to_string(id);
  }
  return out;
}

// Restores a table's view state when an operation ends, however it ends.
class StateGuard {
 public:
  // The state is taken here and put back by the destructor, cursor included. Methods that end on
  // another row therefore close the guard's block before they call moveTo.
  explicit StateGuard(MemTable& table) : table_(table), state_(KxDataSetHelper::getState(table)) {}
  ~StateGuard() { KxDataSetHelper::setState(table_, state_); }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;

 private:
  MemTable& table_;
  KxDataSetState state_;
};

}  // namespace

// The shared base columns come first, then the ones of node definitions; createDataSet follows
// once the field list is complete.
DataSetNodeDef::DataSetNodeDef() : MemTable("DataSetFileDef") {
  for (const FieldDef& def : store::nodeBaseColumns()) addField(def);
  addField("file_type", FieldType::String, 5);
  addField("code_rules_id", FieldType::Integer);
  addField("__code_rules_id", FieldType::Integer);
  addField("is_unit", FieldType::Boolean);
  addField("access", FieldType::String, 10);
  addField("is_abstract", FieldType::Boolean);
  addField("is_final", FieldType::Boolean);
  addField("is_magic", FieldType::Boolean);
  addField("is_readonly", FieldType::Boolean);
  addField("is_static", FieldType::Boolean);
  addField("__has_error", FieldType::Boolean);
  addField("__error_msg", FieldType::String, 255);
  createDataSet();
}

// The position in this list is the sort rank among siblings: dir 0, file 1, function 2. A new node
// type has to be entered here, because sortInTreeOrder does not carry over rows of a type without
// a rank, nor what hangs below them.
const std::vector<std::string>& DataSetNodeDef::nodeTypeOrder() {
  static const std::vector<std::string> order = {
      "dir",      "file",     "function", "class",         "interface",   "enum",
      "trait",    "method",   "property", "argument",      "argument_type", "result_type",
      "extends",  "use_interface", "use_trait", "const"};
  return order;
}

// Leaf types such as const and unknown types share one static empty list, so the returned
// reference stays valid. The std::less<> comparator lets find take the string_view without
// building a string.
const std::vector<std::string>& DataSetNodeDef::childTypesOf(std::string_view nodeType) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> children = {
      {"dir", {"dir", "file"}},
      {"file", {"class", "enum", "function", "interface", "trait"}},
      {"class", {"extends", "const", "property", "method", "use_interface", "use_trait"}},
      {"enum", {"method"}},
      {"interface", {"method", "extends"}},
      {"trait", {"property", "method", "use_trait"}},
      {"method", {"argument", "result_type"}},
      {"function", {"argument", "result_type"}},
      {"argument", {"argument_type"}},
  };
  static const std::vector<std::string> none;
  auto it = children.find(nodeType);
  return it == children.end() ? none : it->second;
}

// Every stored row with the fields the tree walks need, in the current order.
// Insertion order, so that edits of the rows never move them while a loop walks them.
static std::vector<TreeRow> readTree(MemTable& table) {
  // Filter and index stay changed after the return; a caller that needs its old view holds a
  // StateGuard.
  table.setFiltered(false);
  table.setIndexFieldNames("");
  const int idField = table.fieldIndex("id");
  const int parentField = table.fieldIndex("parent_id");
  const int typeField = table.fieldIndex("node_type");
  const int nameField = table.fieldIndex("name");
  std::vector<TreeRow> rows;
  const int count = table.recordCount();
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Rows are read by position without moving the cursor, and the texts are copied so that they
    // outlive later edits.
    RowId row = table.rowAt(i);
    rows.push_back({i, static_cast<int>(table.integerAt(row, idField)),
                    static_cast<int>(table.integerAt(row, parentField)),
                    std::string(table.textAt(row, typeField)),
                    std::string(table.textAt(row, nameField))});
  }
  return rows;
}

// The result is sorted by id with unique ids, which the binary search in chainOf requires. Rows
// (3,1), (2,1), (3,2) sort to (2,1), (3,1), (3,2) and end as (2,1), (3,1).
std::vector<std::pair<int, int>> DataSetNodeDef::parentMap() {
  std::vector<std::pair<int, int>> parents;
  for (const TreeRow& row : readTree(*this)) parents.emplace_back(row.id, row.parentId);
  // The first row of an id wins, as a lookup by id would find it.
  std::stable_sort(parents.begin(), parents.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  parents.erase(std::unique(parents.begin(), parents.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                parents.end());
  return parents;
}

// Returns the ancestors from the nearest up, closed by a 0; the node itself is left out. With 5
// below 2 and 2 below 1, the chain of 5 is 2, 1, 0. An unknown id gives just 0.
std::vector<int> DataSetNodeDef::chainOf(int id, const std::vector<std::pair<int, int>>& parents) {
  auto parentOf = [&](int nodeId) {
    // INT32_MIN is the smallest possible second value, so the search lands on the pair of nodeId
    // whatever its parent is.
    auto it = std::lower_bound(parents.begin(), parents.end(), std::make_pair(nodeId, INT32_MIN));
    return it != parents.end() && it->first == nodeId ? it->second : 0;
  };
  std::vector<int> chain;
  // Starting with the id itself stops a cycle before it returns there: with 2 below 3 and 3 below
  // 2, the chain of 2 is 3, 0.
  std::set<int> seen{id};
  int current = parentOf(id);
  while (current > 0 && seen.insert(current).second) {
    chain.push_back(current);
    current = parentOf(current);
  }
  // A hand-edited file can hold a cycle; it ends the chain like a missing parent does.
  chain.push_back(0);
  return chain;
}

std::vector<int> DataSetNodeDef::getParentIds(int id) {
  StateGuard guard(*this);
  return chainOf(id, parentMap());
}

// Gives 0 both for a root and for an id that is not in the table.
int DataSetNodeDef::getParentId(int id) {
  StateGuard guard(*this);
  for (const auto& [nodeId, parentId] : parentMap())
    if (nodeId == id) return parentId;
  return 0;
}

// An empty table gives 0. The view is left as readTree sets it; addNodeDef and copyNode call this
// under their own guard.
int DataSetNodeDef::maxId() {
  int result = 0;
  for (const TreeRow& row : readTree(*this)) result = std::max(result, row.id);
  return result;
}

// Level is the chain length including the closing 0: the root has "0" and level 1, a node with
// "2,1,0" has level 3. Chains come from parent_id alone, so stale values in the two columns do no
// harm.
void DataSetNodeDef::setParentIds() {
  StateGuard guard(*this);
  const auto parents = parentMap();
  const std::vector<TreeRow> rows = readTree(*this);
  Field parentIds = fieldByName("__parent_ids");
  Field level = fieldByName("level");
  for (const TreeRow& row : rows) {
    std::vector<int> chain = chainOf(row.id, parents);
    // The position fits because readTree left the table in insertion order, which these edits do
    // not change.
    setRecNo(row.position + 1);
    edit();
    parentIds.setAsString(joinIds(chain));
    level.setAsInteger(static_cast<std::int64_t>(chain.size()));
    post();
  }
}

// Fills __code_rules_id with the rule set in force. A dir or file uses its own code_rules_id, or
// else the nearest recorded one above it; other node types are set to kCodeRulesInherited in both
// columns.
void DataSetNodeDef::setCodeRuleIds() {
  StateGuard guard(*this);
  const std::vector<TreeRow> rows = readTree(*this);
  const auto parents = parentMap();
  Field codeRules = fieldByName("code_rules_id");
  Field effective = fieldByName("__code_rules_id");
  // Taken in a pass of its own, because the loop below overwrites code_rules_id and the outcome
  // would otherwise depend on row order. For a repeated id, emplace keeps the first row, as
  // parentMap does.
  std::unordered_map<int, int> recorded;
  for (const TreeRow& row : rows) {
    setRecNo(row.position + 1);
    recorded.emplace(row.id, static_cast<int>(codeRules.asInteger()));
  }
  for (const TreeRow& row : rows) {
    setRecNo(row.position + 1);
    edit();
    if (row.nodeType != "dir" && row.nodeType != "file") {
      codeRules.setAsInteger(kCodeRulesInherited);
      effective.setAsInteger(kCodeRulesInherited);
    } else if (int own = static_cast<int>(codeRules.asInteger()); own != kCodeRulesInherited) {
      effective.setAsInteger(own);
    } else {
      int inherited = kCodeRulesInherited;
      // The chain runs from the nearest ancestor up, so the first recorded value wins. If dir 2
      // records 7 and root 1 records 3, an inheriting file below dir 2 gets 7.
      for (int ancestor : chainOf(row.id, parents)) {
        auto it = recorded.find(ancestor);
        if (it != recorded.end() && it->second != kCodeRulesInherited) {
          inherited = it->second;
          break;
        }
      }
      effective.setAsInteger(inherited);
    }
    post();
  }
}

// A row gets true exactly when no row names it as parent. With 1 at the top and 2 below it, the
// parents in use are 0 and 1, so 1 gets false and 2 gets true.
void DataSetNodeDef::setAcceptAll() {
  StateGuard guard(*this);
  const std::vector<TreeRow> rows = readTree(*this);
  std::set<int> parentsInUse;
  for (const TreeRow& row : rows) parentsInUse.insert(row.parentId);
  Field acceptAll = fieldByName("__accept_all");
  for (const TreeRow& row : rows) {
    setRecNo(row.position + 1);
    edit();
    acceptAll.setAsBoolean(parentsInUse.count(row.id) == 0);
    post();
  }
}

// Rebuilds the table in depth-first order from id 1 and numbers the rows in sequence. The table is
// emptied and refilled with the visited rows, so a row that the walk does not reach is gone
// afterwards. It ends ordered by sequence on the first row, and bookmarks or positions taken
// earlier should not be reused.
void sortInTreeOrder(MemTable& table) {
  table.setFilter("");
  table.setFiltered(false);
  const std::vector<TreeRow> rows = readTree(table);

  std::unordered_map<int, std::vector<size_t>> childrenOf;
  for (size_t i = 0; i < rows.size(); ++i) childrenOf[rows[i].parentId].push_back(i);
  std::unordered_map<std::string, size_t> typeRank;
  const auto& order = DataSetNodeDef::nodeTypeOrder();
  for (size_t i = 0; i < order.size(); ++i) typeRank.emplace(order[i], i);
  for (auto& [parent, children] : childrenOf) {
    // Unknown types get no rank and are never visited.
    std::erase_if(children, [&](size_t i) { return typeRank.count(rows[i].nodeType) == 0; });
    // Siblings sort by type rank, then by name byte for byte, so "B" comes before "a". Equal ones
    // keep their insertion order.
    std::stable_sort(children.begin(), children.end(), [&](size_t a, size_t b) {
      size_t ra = typeRank.at(rows[a].nodeType), rb = typeRank.at(rows[b].nodeType);
      if (ra != rb) return ra < rb;
      return rows[a].name < rows[b].name;
    });
  }

  std::vector<size_t> treeOrder;
  std::vector<bool> visited(rows.size(), false);
  std::vector<size_t> stack;
  // The walk starts at the first row with id 1; without one, nothing is visited.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == 1) {
      stack.push_back(i);
      break;
    }
  while (!stack.empty()) {
    size_t current = stack.back();
    stack.pop_back();
    // A row can be pushed more than once when ids repeat, and a cycle would lead back to it;
    // visited lets it through once.
    if (visited[current]) continue;
    visited[current] = true;
    treeOrder.push_back(current);
    auto it = childrenOf.find(rows[current].id);
    if (it == childrenOf.end()) continue;
    // Pushed in reverse because the stack hands back the last one first: for children a and b, a
    // comes off first and its whole subtree is placed before b.
    for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
      if (!visited[*child]) stack.push_back(*child);
  }

  // The new order is built in a second table because the source rows are still fetched by their
  // old positions. The source may be emptied only after the last one is copied.
  MemTable scratch(table.name());
  scratch.copyStructure(table);
  scratch.createDataSet();
  Field sequence = scratch.fieldByName("sequence");
  int next = 1;
  for (size_t index : treeOrder) {
    table.setRecNo(rows[index].position + 1);
    scratch.append();
    scratch.copyFieldsFrom(table);
    // Overwrites the copied sequence, so numbers run from 1 without gaps.
    sequence.setAsInteger(next++);
    scratch.post();
  }
  table.emptyDataSet();
  table.setIndexFieldNames("");
  for (scratch.first(); !scratch.eof(); scratch.next()) {
    table.append();
    table.copyFieldsFrom(scratch);
    table.post();
  }
  table.setIndexFieldNames("sequence");
  table.first();
}

void DataSetNodeDef::sortDataSet() { sortInTreeOrder(*this); }



// The filter stays off afterwards, whether or not the id is found, and the cursor moves; setParent
// and moveTo build on that.
bool DataSetNodeDef::gotoId(int id) {
  setFiltered(false);
  return locate("id", {Value(id)});
}

// Dirs and files appear by name, other nodes with the capital first letter of their type: class
// Foo in a.php below root gives "/root/a.php/C:Foo". The current id is read before readTree
// changes the view.
std::string DataSetNodeDef::getPath() {
  if (isEmpty()) return {};
  const int currentId = static_cast<int>(fieldByName("id").asInteger());
  StateGuard guard(*this);
  const std::vector<TreeRow> rows = readTree(*this);
  std::unordered_map<int, const TreeRow*> byId;
  for (const TreeRow& row : rows) byId.emplace(row.id, &row);
  // The chain lacks the node itself and runs upwards. For node 5 with chain 2, 1, 0 the steps
  // below give 2, 1, then 1, 2, then 1, 2, 5.
  std::vector<int> ids = chainOf(currentId, parentMap());
  ids.pop_back();  // the trailing 0
  std::reverse(ids.begin(), ids.end());
  ids.push_back(currentId);
  std::string path;
  for (int id : ids) {
    auto it = byId.find(id);
    // A parent id without a row is still part of the chain; it adds nothing to the path.
    if (it == byId.end()) continue;
    const TreeRow& row = *it->second;
    path += '/';
    if (row.nodeType == "dir" || row.nodeType == "file" || row.nodeType.empty()) {
      path += row.name;
    } else {
      // The type cannot be empty here, as the branch above takes that case, so index 0 is valid.
      path += text::asciiUpper(row.nodeType[0]);
      path += ':';
      path += row.name;
    }
  }
  return path;
}

// Adds the row with default flags, lets refreshTree compute the derived columns and leaves the
// cursor on the new row. Neither the name nor the parent's type is checked here, so callers do
// that first.
int DataSetNodeDef::addNodeDef(std::string_view nodeType, int parentId,
                               std::string_view nodeDefName) {
  int newId = 0;
  {
    StateGuard guard(*this);
    setFiltered(false);
    // The lower bound of 1 keeps id 1 for the root: an empty table gives 2, a highest id of 41
    // gives 42.
    newId = std::max(maxId(), 1) + 1;
    int parentLevel = 0;
    if (locate("id", {Value(parentId)})) parentLevel = static_cast<int>(fieldByName("level").asInteger());
    append();
    fieldByName("id").setAsInteger(newId);
    fieldByName("parent_id").setAsInteger(parentId);
    fieldByName("level").setAsInteger(parentLevel + 1);
    fieldByName("node_type").setAsString(nodeType);
    fieldByName("name").setAsString(nodeDefName);
    fieldByName("description").setAsString("");
    for (const char* flag : {"is_required", "is_unit", "is_abstract", "is_final", "is_magic",
                             "is_readonly", "is_static", "__has_error"})
      fieldByName(flag).setAsBoolean(false);
    fieldByName("access").setAsString("public");
    fieldByName("__accept_all").setAsBoolean(true);
    // With this value, setCodeRuleIds looks up the rule set of a new dir or file among its
    // ancestors.
    fieldByName("code_rules_id").setAsInteger(kCodeRulesInherited);
    post();
    refreshTree();
  }
  moveTo(newId);
  return newId;
}

// Needed after each change of parent_id or of the set of rows. The first three steps work from id,
// parent_id and code_rules_id; the sort comes last because it copies whole rows and so takes the
// fresh values along.
void DataSetNodeDef::refreshTree() {
  setParentIds();
  setCodeRuleIds();
  setAcceptAll();
  sortDataSet();
}

// The current view is searched first, so its filter survives when the row is found there;
// otherwise gotoId drops the filter.
void DataSetNodeDef::moveTo(int id) {
  if (!locate("id", {Value(id)})) gotoId(id);
}

void DataSetNodeDef::setMoveItem() { rememberItem("move"); }
void DataSetNodeDef::setCopyItem() { rememberItem("copy"); }

// Keeps field values and not a bookmark, because sortInTreeOrder replaces the rows; pasteItem
// finds the source again by id. On an empty table an earlier item stays remembered.
void DataSetNodeDef::rememberItem(const char* action) {
  if (isEmpty()) return;
  item_.id = static_cast<int>(fieldByName("id").asInteger());
  item_.nodeType = fieldByName("node_type").asString();
  item_.nodeName = fieldByName("name").asString();
  item_.level = static_cast<int>(fieldByName("level").asInteger());
  item_.parentId = static_cast<int>(fieldByName("parent_id").asInteger());
  item_.parentIds = text::split(fieldByName("__parent_ids").asString(), ',');
  itemAction_ = action;
}

void DataSetNodeDef::clearItem() {
  itemAction_.clear();
  item_ = {};
}

// Tests the remembered item against the current row as target; an empty text means that the paste
// is allowed. Nothing is changed, and getParentIds restores the view it disturbs.
std::string DataSetNodeDef::getPasteError() {
  if (itemAction_.empty()) return "No cut or copy action active";
  if (isEmpty()) return "Target not selectable";
  struct TargetRule {
    const char* targetType;
    std::vector<std::string> accepted;
    const char* refusal;
  };
  // This list is separate from childTypesOf and differs from it: a class takes no const or
  // use_trait by paste, and a function has no entry, so it is not selectable. A change to one does
  // not reach the other.
  static const std::vector<TargetRule> targetRules = {
      {"dir", {"dir", "file", "doc"}, "Target can't be a directory"},
      {"file", {"class", "enum", "interface", "trait"}, "Target can't be a file"},
      {"class", {"method", "property", "extends"}, "Target can't be a class"},
      {"enum", {"method"}, "Target can't be a enum"},
      {"interface", {"method"}, "Target can't be a interface"},
      {"trait", {"method", "property"}, "Target can't be a trait"},
      {"method", {"argument", "result_type"}, "Target can't be a method"},
      {"argument", {"argument_type"}, "Target can't be a argument"},
  };
  const std::string targetType = fieldByName("node_type").asString();
  const TargetRule* rule = nullptr;
  for (const TargetRule& r : targetRules)
    if (targetType == r.targetType) rule = &r;
  if (rule == nullptr) return "Target not selectable";
  if (std::find(rule->accepted.begin(), rule->accepted.end(), item_.nodeType) == rule->accepted.end())
    return rule->refusal;

  const int targetId = static_cast<int>(fieldByName("id").asInteger());
  const std::string targetName = fieldByName("name").asString();
  // If the item is among the target's ancestors, the target lies inside the item's subtree, and a
  // move would cut that part off in a cycle. The target is not in its own chain, so the same-node
  // case has its own test below.
  std::vector<int> ancestors = getParentIds(targetId);
  if (std::find(ancestors.begin(), ancestors.end(), item_.id) != ancestors.end())
    return "Can not move or copy to a child";
  if (targetId == item_.id) return "Can't execute action target node is the same as the source node";
  if (targetName == item_.nodeName && targetType == item_.nodeType)
    return "Can't execute action target node has same name and type";
  return {};
}

// A successful paste clears the item, so one cut or copy serves one paste; after an error it stays
// remembered. The cursor ends on the target.
std::string DataSetNodeDef::pasteItem() {
  if (std::string error = getPasteError(); !error.empty()) return error;
  const int targetId = static_cast<int>(fieldByName("id").asInteger());
  {
    StateGuard guard(*this);
    setFiltered(false);
    // The item may have been deleted since it was remembered.
    if (!locate("id", {Value(item_.id)})) return "Item not found";
    // A move changes one parent_id, and the subtree follows because its rows still point to the
    // same id. A copy gives new ids to the whole subtree.
    if (itemAction_ == "move")
      setParent(item_.id, targetId);
    else
      copyNode(item_.id, targetId);
    refreshTree();
  }
  moveTo(targetId);
  clearItem();
  return {};
}

// Moves the cursor, lifts the filter and leaves the derived columns stale, so callers hold a guard
// and run refreshTree after their last change.
void DataSetNodeDef::setParent(int id, int parentId) {
  if (!gotoId(id)) return;
  edit();
  fieldByName("parent_id").setAsInteger(parentId);
  post();
}

// Copies a node and its descendants under targetId and returns the id of the copied node. With a
// highest id of 9, node 4 with leaf children 5 and 6 becomes 10, 11 and 12. Level, sequence and
// the other derived columns still hold the source's values until refreshTree runs.
int DataSetNodeDef::copyNode(int sourceId, int targetId) {
  StateGuard guard(*this);
  setFiltered(false);
  if (!locate("id", {Value(sourceId)}))
    throw std::runtime_error("Node \"" + std::to_string(sourceId) + "\" not found");

  // The subtree is taken before anything is appended, so a copy into its own subtree ends.
  const std::vector<TreeRow> rows = readTree(*this);
  std::unordered_map<int, std::vector<int>> childIds;
  for (const TreeRow& row : rows) childIds[row.parentId].push_back(row.id);
  int nextId = maxId();

  struct Pending {
    int sourceId;
    int newParentId;
  };
  std::vector<Pending> work{{sourceId, targetId}};
  std::set<int> copied;
  int firstNewId = 0;
  MemTable scratch(name());
  scratch.copyStructure(*this);
  scratch.createDataSet();
  while (!work.empty()) {
    Pending next = work.back();
    work.pop_back();
    // Each source id is copied once, which also ends a cycle among the rows.
    if (!copied.insert(next.sourceId).second || !locate("id", {Value(next.sourceId)})) continue;
    const int newId = ++nextId;
    if (firstNewId == 0) firstNewId = newId;
    // The copies gather in scratch while this table stays positioned on the source rows; they are
    // appended after the walk.
    scratch.append();
    scratch.copyFieldsFrom(*this);
    scratch.fieldByName("id").setAsInteger(newId);
    scratch.fieldByName("parent_id").setAsInteger(next.newParentId);
    scratch.post();
    auto it = childIds.find(next.sourceId);
    if (it == childIds.end()) continue;
    // The reverse push gives the children their new ids in their stored order.
    for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
      work.push_back({*child, newId});
  }
  for (scratch.first(); !scratch.eof(); scratch.next()) {
    append();
    copyFieldsFrom(scratch);
    post();
  }
  return firstNewId;
}

// Deletes from the last row to the first, since a deletion shifts the rows behind it: with
// positions 2 and 5 doomed, 5 goes first and 2 still fits. Children are not followed; the caller
// lists them or gives them another parent.
void DataSetNodeDef::deleteIds(const std::vector<int>& ids) {
  std::set<int> doomed(ids.begin(), ids.end());
  const std::vector<TreeRow> rows = readTree(*this);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (doomed.count(row->id) == 0) continue;
    setRecNo(row->position + 1);
    deleteRecord();
  }
}

// The ids are read before the guard's block, as the walks in it change the view. The cursor ends
// on the parent.
void DataSetNodeDef::deleteNode() {
  if (isEmpty()) return;
  const int nodeId = static_cast<int>(fieldByName("id").asInteger());
  const int parentId = static_cast<int>(fieldByName("parent_id").asInteger());
  {
    StateGuard guard(*this);
    const auto parents = parentMap();
    std::vector<int> doomed{nodeId};
    for (const auto& [id, parent] : parents) {
      (void)parent;
      std::vector<int> chain = chainOf(id, parents);
      // A node belongs to the subtree exactly when nodeId is in its ancestor chain, at whatever
      // depth.
      if (std::find(chain.begin(), chain.end(), nodeId) != chain.end()) doomed.push_back(id);
    }
    deleteIds(doomed);
    refreshTree();
  }
  moveTo(parentId);
}

// Removes a dir and hands its children to its parent. Name clashes are checked before the first
// change, so a refusal leaves the rows as they were.
std::string DataSetNodeDef::deleteNodeKeepChilds() {
  if (isEmpty()) return "Only dir node can be deleted and keeping children";
  if (fieldByName("node_type").asString() != "dir")
    return "Only dir node can be deleted and keeping children";
  const int nodeId = static_cast<int>(fieldByName("id").asInteger());
  const int parentId = static_cast<int>(fieldByName("parent_id").asInteger());
  // The children of the root would have no place left in the tree.
  if (parentId <= 0) return "The root node can't be deleted";
  {
    StateGuard guard(*this);
    const std::vector<TreeRow> rows = readTree(*this);
    std::set<std::string> siblingNames;
    std::vector<int> children;
    for (const TreeRow& row : rows) {
      // Names clash whatever the node types are. The dir itself is left out because it disappears,
      // so a child may carry its name.
      if (row.parentId == parentId && row.id != nodeId) siblingNames.insert(row.name);
      if (row.parentId == nodeId) children.push_back(row.id);
    }
    for (const TreeRow& row : rows)
      if (row.parentId == nodeId && siblingNames.count(row.name) != 0)
        return "Rename \"" + row.name +
               "\" before deleting, another node with this names exists on the parent level.";
    // The children need their new parent before refreshTree runs, or the sort would not reach them
    // and they would be lost.
    for (int child : children) setParent(child, parentId);
    deleteIds({nodeId});
    refreshTree();
  }
  moveTo(parentId);
  return {};
}

// Hangs the node below its grandparent: 5 below 2 below 1 ends up directly below 1. The cursor
// then stands on that new parent, not on the moved node.
std::string DataSetNodeDef::moveNodeOneUp() {
  if (isEmpty()) return {};
  const int nodeId = static_cast<int>(fieldByName("id").asInteger());
  const int parentId = static_cast<int>(fieldByName("parent_id").asInteger());
  // Covers the root, whose parent is 0, and its direct children, whose parent is 1.
  if (parentId <= 1) return "Node can't be moved above the root";
  int grandParentId = 0;
  {
    StateGuard guard(*this);
    grandParentId = getParentId(parentId);
    // Also catches a parent id that has no row, since getParentId gives 0 for it.
    if (grandParentId <= 0) return "Node can't be moved above the root";
    setParent(nodeId, grandParentId);
    refreshTree();
  }
  moveTo(grandParentId);
  return {};
}

// Replaces the whole content with one row. Id 1 is where sortInTreeOrder starts, and parent 0 is
// where chainOf ends. Parent ids "0", level 1 and __accept_all true match what refreshTree
// computes for a lone root, so it is not called.
void DataSetNodeDef::createRoot() {
  emptyDataSet();
  append();
  fieldByName("id").setAsInteger(1);
  fieldByName("parent_id").setAsInteger(0);
  fieldByName("__parent_ids").setAsString("0");
  fieldByName("level").setAsInteger(1);
  fieldByName("sequence").setAsInteger(1);
  fieldByName("node_type").setAsString("dir");
  fieldByName("name").setAsString("root");
  fieldByName("description").setAsString("");
  for (const char* flag : {"is_unit", "is_abstract", "is_final", "is_magic", "is_readonly",
                           "is_static", "__has_error"})
    fieldByName(flag).setAsBoolean(false);
  fieldByName("is_required").setAsBoolean(true);
  fieldByName("__accept_all").setAsBoolean(true);
  fieldByName("code_rules_id").setAsInteger(1);
  fieldByName("__code_rules_id").setAsInteger(1);
  post();
}

DataSetNodeParam::DataSetNodeParam() : MemTable("DataSetParam") {
  addField("id", FieldType::AutoInc);
  addField("name", FieldType::String, 255);
  addField("description", FieldType::String, 255);
  addField("min_char_count", FieldType::Integer);
  addField("max_char_count", FieldType::Integer);
  addField("use_values", FieldType::Boolean);
  addField("values", FieldType::Memo);
  createDataSet();
}

// The values are stored as one text, so "a" and "b" become "a,b". The id is read after post, from
// the row just stored.
int DataSetNodeParam::add(std::string_view paramName, bool useValues,
                          const std::vector<std::string>& values) {
  append();
  fieldByName("name").setAsString(paramName);
  fieldByName("min_char_count").setAsInteger(0);
  fieldByName("max_char_count").setAsInteger(255);
  fieldByName("use_values").setAsBoolean(useValues);
  fieldByName("values").setAsString(text::join(values, ","));
  post();
  return static_cast<int>(fieldByName("id").asInteger());
}

DataSetNodeValue::DataSetNodeValue() : MemTable("DataSetValue") {
  addField("id", FieldType::AutoInc);
  addField("file_id", FieldType::Integer);
  addField("param_name", FieldType::String, 255);
  addField("name", FieldType::String, 255);
  addField("value", FieldType::String, 255);
  createDataSet();
}

// Sets just name and value; file_id and param_name are left to the caller.
int DataSetNodeValue::add(std::string_view valueName, std::string_view value) {
  append();
  fieldByName("name").setAsString(valueName);
  fieldByName("value").setAsString(value);
  post();
  return static_cast<int>(fieldByName("id").asInteger());
}

// Takes its columns from the snapshot schema, so a column added there appears here too, followed
// by two columns of its own.
DataSetNodeExample::DataSetNodeExample() : MemTable("DataSetNodeExample") {
  const store::TableDef* node = store::findDataSet("DataSetNode");
  if (node == nullptr) throw std::logic_error("The snapshot schema has no DataSetNode table");
  // The id becomes AutoInc whatever type the schema gives it, so the table numbers its own rows.
  for (const FieldDef& def : node->columns)
    addField(def.name, def.name == "id" ? FieldType::AutoInc : def.type, def.size);
  addField("file_def_parent_id", FieldType::Integer);
  addField("file_def_parent_ids", FieldType::String, 255);
  createDataSet();
}

}  // namespace qm::structure
