/*
 * Compares a project's node tree with its definition tree and records deviations as result rows,
 * some also as marks on the nodes. execute() saves the tables' view state, clears earlier findings
 * and starts a Run, which copies the nodes into a vector, makes three passes over it and writes
 * the marks back. The first pass gives nodes their definitions level by level, the second looks
 * for required children, the third for uses from outside a unit; both later passes build on the
 * first one's marks. Nodes refer to each other by index into that vector, so its order must stay
 * fixed after reading.
 */
#include "structure/node_structure_validator.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "rules/code_rule_spec.h"
#include "rules/data_set_validation_result.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "structure/data_set_node_def.h"
#include "structure/file_name_matcher.h"
#include "structure/node_def_tree.h"
#include "structure/node_param_list.h"
#include "structure/structure_result.h"
#include "support/dataset_state.h"
#include "support/text.h"

namespace qm::structure {

namespace {

// Which __node_def_path a node gets.
enum class DefPath : char {
  None,       // not examined
  Def,        // the path of `pathDef`
  AcceptAll,  // the path of `pathDef` + "/*": accepted by a definition without children
  NotFound,   // "-"
};

// One node of the project tree with the marks this run gives it. Paths and the names of the
// enclosing directory, file and type are derived from the parents when needed.
struct TreeNode {
  int id = 0;
  int parent = -1;  // index of the parent node, -1 for a top node
  int level = 1;
  // Kept with `position` so that writeMarks can tell whether the row is still where it was read.
  RowId row = kNoRow;
  int position = 0;  // in the table's insertion order, filter off
  std::string nodeType, name, access;
  std::int64_t codeFileId = 0, lineNr = 0, charNr = 0;
  bool isAbstract = false, isFinal = false, isReadonly = false, isStatic = false, isVisible = false;

  // -1 stands for a node accepted without a definition, 0 for none. A node that failed to match
  // carries the last definition of its type that was tried, so a positive id alone doesn't mean
  // the node is valid.
  int fileDefId = 0;
  bool isValid = false, isUnit = false, isValidated = false;
  std::string_view ruleName;
  std::string errorMsg;
  DefPath defPath = DefPath::None;
  const NodeDefRow* pathDef = nullptr;  // nullptr with AcceptAll: no parent definition

  bool skipped = false;           // joined the skip list: its subtree is not examined
  bool belowSkipped = false;      // an ancestor joined it
  std::vector<NodeValue> values;  // parameter values found in its name
};

// A required node that was not found, added to the tree as a placeholder.
struct Placeholder {
  int id = 0, parentIndex = 0, fileDefId = 0;
  std::string nodeType, name, errorMsg, nodeDefPath;
};

bool isTypeNode(const std::string& nodeType) {
  return nodeType == "class" || nodeType == "enum" || nodeType == "interface" || nodeType == "trait";
}

std::string withoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string upperFirst(std::string s) {
  if (!s.empty()) s[0] = text::asciiUpper(s[0]);
  return s;
}

// The names of the directory, file (without extension) and type nearest above a node.
struct ChildData {
  std::string dirName, fileName, typeName;
};

}  // namespace

class NodeStructureValidator::Run {
 public:
  // Reads the definitions and params once for the whole run. The groups_ callback captures `this`,
  // so a Run must stay where it was built. The value table's field indexes are looked up here
  // because checkValues writes a row per value found.
  explicit Run(NodeStructureValidator& v)
      : v_(v), defs_(v.nodeDef_), params_(buildNodeParamList(v.nodeParam_)), results_(v.results_),
        groups_([this](std::string_view group) { return groupValue(group); }),
        valueFileId_(v.nodeValue_.fieldIndex("file_id")),
        valueParamName_(v.nodeValue_.fieldIndex("param_name")),
        valueValue_(v.nodeValue_.fieldIndex("value")) {}

  void execute() {
    readTree();
    const int max = maxLevel_ + 2 * defs_.maxLevel();
    if (v_.onStartEvent) v_.onStartEvent(max);
    // The marks computed so far reach the tree even when a broken definition ends the run.
    try {
      // The order matters: requiredNodeCheck and unitCheck read the fileDefId, isValid and isUnit
      // that nodeCheck sets. After a stop the remaining passes return at their first node, and the
      // marks made so far are still written.
      nodeCheck();
      requiredNodeCheck();
      unitCheck();
    } catch (...) {
      writeMarks();
      throw;
    }
    writeMarks();
    if (v_.onProgressEvent) v_.onProgressEvent(max);
  }

 private:
  bool stopRequested() {
    // Once seen, the request sticks in stopped_, from which execute() takes its result; clearing
    // the outside flag later doesn't resume the run. Relaxed order is enough, since nothing else
    // is read here on the strength of the flag.
    if (!v_.stopped_ && v_.stopFlag_ && v_.stopFlag_->load(std::memory_order_relaxed)) v_.stopped_ = true;
    return v_.stopped_;
  }

  void startProcess(const char* processName) {
    if (v_.onStartProcessEvent) v_.onStartProcessEvent(maxLevel_, processName);
  }

  void levelProgress(int level) {
    ++position_;
    if (v_.onProgressEvent) v_.onProgressEvent(position_);
    if (v_.onProcessProgressEvent) v_.onProcessProgressEvent(level);
  }

  // Removes the placeholders of an earlier run and reads every node, in id order.
  void readTree() {
    store::DataSetNode& table = v_.nodes_;
    if (!table.isLoaded) v_.codeData_.loadWholeTable(table);
    // Without filter and index a row's position is its insertion order, the one writeMarks uses to
    // find the row again.
    table.setFiltered(false);
    table.setIndexFieldNames("");
    // Collected first and deleted afterwards, so that the scan doesn't run over a table that is
    // losing rows.
    std::vector<Bookmark> placeholders;
    const int ruleName = table.fieldIndex("__rulename");
    for (table.first(); !table.eof(); table.next())
      if (table.textAt(table.currentRow(), ruleName) == kRequiredNodeNotFound)
        placeholders.push_back(table.getBookmark());
    for (const Bookmark& b : placeholders)
      if (table.gotoBookmark(b)) table.deleteRecord();

    const int id = table.fieldIndex("id"), parentId = table.fieldIndex("parent_id"),
              nodeType = table.fieldIndex("node_type"), name = table.fieldIndex("name"),
              access = table.fieldIndex("access"),
              codeFileId = table.fieldIndex("code_file_id"), lineNr = table.fieldIndex("line_nr"),
              charNr = table.fieldIndex("char_nr"), isAbstract = table.fieldIndex("is_abstract"),
              isFinal = table.fieldIndex("is_final"), isReadonly = table.fieldIndex("is_readonly"),
              isStatic = table.fieldIndex("is_static"), isVisible = table.fieldIndex("is_visible");
    const int count = table.recordCount();
    nodes_.reserve(static_cast<size_t>(count));
    // Parent ids wait here until all nodes have an index; a parent may come later in the table
    // than its child.
    std::vector<int> parentIdOf;
    parentIdOf.reserve(static_cast<size_t>(count));
    for (int position = 0; position < count; ++position) {
      const RowId row = table.rowAt(position);
      TreeNode n;
      n.row = row;
      n.position = position;
      n.id = static_cast<int>(table.integerAt(row, id));
      n.nodeType = table.textAt(row, nodeType);
      n.name = table.textAt(row, name);
      n.access = table.textAt(row, access);
      n.codeFileId = table.integerAt(row, codeFileId);
      n.lineNr = table.integerAt(row, lineNr);
      n.charNr = table.integerAt(row, charNr);
      n.isAbstract = table.booleanAt(row, isAbstract);
      n.isFinal = table.booleanAt(row, isFinal);
      n.isReadonly = table.booleanAt(row, isReadonly);
      n.isStatic = table.booleanAt(row, isStatic);
      n.isVisible = table.booleanAt(row, isVisible);
      nodes_.push_back(std::move(n));
      parentIdOf.push_back(static_cast<int>(table.integerAt(row, parentId)));
    }
    // The import writes the nodes in id order; anything else is put in it.
    const auto byId = [](const TreeNode& a, const TreeNode& b) { return a.id < b.id; };
    if (!std::is_sorted(nodes_.begin(), nodes_.end(), byId)) {
      // Sorts indexes instead of nodes, so that nodes and parent ids are moved in the same way.
      // Each node keeps its table position, which can then differ from its index. Equal ids stay
      // in table order.
      std::vector<size_t> order(nodes_.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes_[a].id < nodes_[b].id; });
      std::vector<TreeNode> sorted;
      std::vector<int> sortedParents;
      for (size_t i : order) {
        sorted.push_back(std::move(nodes_[i]));
        sortedParents.push_back(parentIdOf[i]);
      }
      nodes_ = std::move(sorted);
      parentIdOf = std::move(sortedParents);
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      // The highest id in use; placeholders are numbered on from it.
      currNodeId_ = std::max(currNodeId_, nodes_[i].id);
      // For a repeated id emplace keeps the first index, so children attach to the first of these
      // nodes.
      indexById_.emplace(nodes_[i].id, static_cast<int>(i));
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      // A parent id that isn't in the table, or is the node's own, leaves parent at -1 and makes
      // the node a top node.
      auto parent = indexById_.find(parentIdOf[i]);
      if (parent != indexById_.end() && parent->second != static_cast<int>(i)) nodes_[i].parent = parent->second;
    }
    placeNodes();
  }

  // Levels and children, parents before children whatever the id order.
  void placeNodes() {
    // Nodes are placed from the topmost one down, so the parent's level is known. Should A and B
    // be each other's parent, the walk from A stacks A, B and stops; B then finds A unplaced,
    // becomes a top node at level 1, and A gets level 2.
    std::vector<char> state(nodes_.size(), 0);  // 0 new, 1 being placed, 2 placed
    std::vector<int> stack;
    for (size_t start = 0; start < nodes_.size(); ++start) {
      if (state[start] == 2) continue;
      // Walk up to the first placed ancestor; a cycle is cut where it closes.
      stack.clear();
      for (int i = static_cast<int>(start); i >= 0 && state[i] == 0; i = nodes_[i].parent) {
        state[i] = 1;
        stack.push_back(i);
      }
      for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        TreeNode& n = nodes_[*it];
        if (n.parent >= 0 && state[n.parent] != 2) n.parent = -1;
        n.level = n.parent < 0 ? 1 : nodes_[n.parent].level + 1;
        state[*it] = 2;
      }
    }
    // Children as one list per parent, in id order: first_[i] .. first_[i + 1].
    first_.assign(nodes_.size() + 1, 0);
    // Counts go one slot past the parent, and the running sum turns them into start offsets. If
    // nodes 1 and 2 sit below node 0, first_ goes from 0, 2, 0, 0 to 0, 2, 2, 2 and children_
    // holds 1, 2. `next` keeps the free slot of each parent while the list is filled.
    for (const TreeNode& n : nodes_)
      if (n.parent >= 0) ++first_[static_cast<size_t>(n.parent) + 1];
    for (size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    children_.resize(static_cast<size_t>(first_.back()));
    std::vector<int> next(first_.begin(), first_.end() - 1);
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const TreeNode& n = nodes_[i];
      if (n.parent >= 0) children_[static_cast<size_t>(next[static_cast<size_t>(n.parent)]++)] = static_cast<int>(i);
      if (static_cast<int>(levels_.size()) < n.level) levels_.resize(static_cast<size_t>(n.level));
      levels_[static_cast<size_t>(n.level - 1)].push_back(static_cast<int>(i));
      maxLevel_ = std::max(maxLevel_, n.level);
    }
  }

  // A half-open range into children_; both ends are equal for a node without children.
  std::pair<const int*, const int*> childrenOf(int index) const {
    return {children_.data() + first_[static_cast<size_t>(index)],
            children_.data() + first_[static_cast<size_t>(index) + 1]};
  }

  // The path relative to the project root: "/" for a top node, "/" + name below it.
  std::string relPath(int index) const {
    // The walk stops before the top node, whose name is left out: A.php in src below the top node
    // shop gives "/src/A.php".
    std::vector<int> chain;
    for (int i = index; nodes_[i].parent >= 0; i = nodes_[i].parent) chain.push_back(i);
    if (chain.empty()) return "/";
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + nodes_[*it].name;
    return path;
  }

  // The node data of a node that sits below `parent` (-1: a top node).
  ChildData dataBelow(int parent) const {
    ChildData data;
    bool dir = false, file = false, type = false;
    // The nearest node of each kind wins, and the walk ends early once all three are found. A kind
    // that is missing leaves its name empty.
    for (int i = parent; i >= 0 && !(dir && file && type); i = nodes_[i].parent) {
      const TreeNode& n = nodes_[i];
      if (!dir && n.nodeType == "dir") {
        data.dirName = n.name;
        dir = true;
      } else if (!file && n.nodeType == "file") {
        data.fileName = withoutExtension(n.name);
        file = true;
      } else if (!type && isTypeNode(n.nodeType)) {
        data.typeName = n.name;
        type = true;
      }
    }
    return data;
  }

  // The value a parameter took on the node (when `includeSelf`) or its nearest ancestor.
  const std::string* foundValue(int index, std::string_view paramName, bool includeSelf) const {
    for (int i = includeSelf ? index : nodes_[index].parent; i >= 0; i = nodes_[i].parent)
      for (const NodeValue& value : nodes_[i].values)
        if (value.paramName == paramName) return &value.value;
    return nullptr;
  }

  // Value groups of a node below `dataParent`: values found on `valuesFrom` (when
  // `includeSelf`) and its ancestors first, then its directory, file and type names. One
  // lookup serves the whole run; this sets what it answers for.
  const ValueGroupLookup& groupsFor(int valuesFrom, bool includeSelf, int dataParent) {
    // Each call changes what the one lookup answers, so a returned reference has to be used before
    // the next call.
    groupValuesFrom_ = valuesFrom;
    groupIncludeSelf_ = includeSelf;
    groupDataParent_ = dataParent;
    return groups_;
  }

  std::optional<std::string> groupValue(std::string_view group) const {
    // Found values come first, so a parameter named dir, file or type hides the built-in group. An
    // unknown group gives nullopt, while a built-in one without such an ancestor gives an empty
    // string.
    if (const std::string* value = foundValue(groupValuesFrom_, group, groupIncludeSelf_)) return *value;
    if (group != "dir" && group != "file" && group != "type") return std::nullopt;
    const ChildData data = dataBelow(groupDataParent_);
    if (group == "dir") return data.dirName;
    if (group == "file") return data.fileName;
    return data.typeName;
  }

  void addResult(std::string_view ruleName, const TreeNode& n, int nodeDefId, std::string fileName,
                 std::string msg) {
    StructureResult r;
    r.ruleName = ruleName;
    r.nodeId = n.id;
    r.nodeDefId = nodeDefId;
    r.nodeType = n.nodeType;
    r.fileId = n.nodeType == "dir" ? 0 : n.codeFileId;
    r.fileName = std::move(fileName);
    r.name = n.name;
    r.msg = std::move(msg);
    r.lineNr = n.lineNr;
    r.charNr = n.charNr;
    results_.add(r);
  }

  void nodeCheck() {
    startProcess("Validate project nodes");
    // Top-down by level, since a node's candidates are the children of its parent's definition and
    // its groups can use values found on its ancestors.
    for (size_t level = 0; level < levels_.size() && !levels_[level].empty(); ++level) {
      levelProgress(static_cast<int>(level) + 1);
      for (int index : levels_[level]) {
        if (stopRequested()) return;
        checkNode(index);
      }
    }
  }

  // Matches one node against the definitions below its parent's definition and ends in one of
  // three ways: matched, accepted because there is nothing to match, or not found. The last two
  // set `skipped`, which keeps the whole subtree from being examined.
  void checkNode(int index) {
    TreeNode& n = nodes_[index];
    if (n.parent >= 0) {
      const TreeNode& parent = nodes_[n.parent];
      if (parent.skipped || parent.belowSkipped) {
        // These nodes keep their initial state: not validated, no definition. Below an accepted
        // subtree each node hands the path on to its own children.
        n.belowSkipped = true;
        // A subtree accepted whole carries the path it was accepted by.
        if (parent.defPath == DefPath::AcceptAll) {
          n.defPath = DefPath::AcceptAll;
          n.pathDef = parent.pathDef;
        }
        return;
      }
    }
    n.isValidated = true;
    n.isValid = false;
    n.ruleName = {};

    // 0 for a top node, whose candidates are the definitions filed under parent 0.
    int parentDefId = 0;
    if (n.parent >= 0) {
      parentDefId = nodes_[n.parent].fileDefId;
      if (defs_.find(parentDefId) == nullptr)
        throw std::runtime_error("Parent def node not found for node: " + n.name);
    }
    const std::vector<size_t>& childDefs = defs_.childrenOf(parentDefId);
    // The node's own values are left out because this match is what finds them.
    const ValueGroupLookup& groups = groupsFor(index, false, n.parent);
    const NodeDefRow* last = nullptr;
    const NodeDefRow* matched = nullptr;
    NodeValueList found;
    // Definitions are tried in table order and the first match is taken, so where two patterns fit
    // a name, their order in the table decides.
    for (size_t c : childDefs) {
      const NodeDefRow& candidate = defs_.rows()[c];
      if (candidate.nodeType != n.nodeType) continue;
      last = &candidate;
      if (matcher_.execute(n.name, candidate.name, found, params_, groups)) {
        matched = &candidate;
        break;
      }
    }

    if (matched == nullptr && childDefs.empty()) {
      const NodeDefRow* parentDef = defs_.find(parentDefId);
      n.isValid = true;
      n.fileDefId = -1;
      n.defPath = DefPath::AcceptAll;
      n.pathDef = parentDef;
      n.skipped = true;
      return;
    }
    // There were definitions, but none of this type and name. Skipping the subtree limits this to
    // one result instead of one for each node below.
    if (matched == nullptr) {
      n.fileDefId = last != nullptr ? last->id : 0;
      n.isUnit = last != nullptr && last->isUnit;
      n.ruleName = kNodeDefinitionNotFound;
      n.defPath = DefPath::NotFound;
      n.errorMsg = "Node definition not found";
      n.skipped = true;
      addResult(kNodeDefinitionNotFound, n, parentDefId, relPath(index), n.nodeType + " '" + n.name + "' not found");
      return;
    }

    n.fileDefId = matched->id;
    n.isUnit = matched->isUnit;
    n.isValid = true;
    n.defPath = DefPath::Def;
    n.pathDef = matched;
    // Runs after isValid is set, as a value of the wrong length takes it back. The node isn't
    // skipped then, so its children are still matched.
    checkValues(index, found);
    checkAttributes(index, *matched, parentDefId);
  }

  void checkValues(int index, const NodeValueList& found) {
    TreeNode& n = nodes_[index];
    for (int i = 0; i < found.count(); ++i) {
      const std::string value(text::trim(found.get(i).value));
      const std::string& paramName = found.get(i).paramName;
      // "*" and "+" bind nothing a value group could name.
      if (paramName != "*" && paramName != "+") n.values.push_back({paramName, value});
      // Stored before the length test, so values that fail it are in the table too.
      DataSetNodeValue& table = v_.nodeValue_;
      table.append();
      table.setAsInteger(valueFileId_, n.id);
      table.setAsString(valueParamName_, paramName);
      table.setAsString(valueValue_, value);
      table.post();

      const NodeParam* param = params_.getByName(paramName);
      if (param == nullptr) continue;
      // Length counts characters, not bytes. A maxCharCount of 0 means no upper limit: with a
      // minimum of 2 and a maximum of 0, "a" fails and a value of any length from 2 up passes.
      const auto length = static_cast<int>(text::utf8Length(value));
      std::string problem;
      if (length < param->minCharCount)
        problem = "Value length of param " + paramName + " is smaller then minimum of " +
                  std::to_string(param->minCharCount);
      else if (param->maxCharCount > 0 && length > param->maxCharCount)
        problem = "Value length of param " + paramName + " is larger then maximum of " +
                  std::to_string(param->maxCharCount);
      if (problem.empty()) continue;
      n.isValid = false;
      // With several bad values the node keeps the last message, while each one gets a result of
      // its own.
      n.errorMsg = problem;
      const int parentDefId = n.parent >= 0 ? nodes_[n.parent].fileDefId : 0;
      addResult(kNodeParamNotValid, n, parentDefId, relPath(index), problem);
    }
  }

  // Adds results only; isValid isn't touched here. Types other than class, method and property
  // have nothing compared.
  void checkAttributes(int index, const NodeDefRow& def, int parentDefId) {
    const TreeNode& n = nodes_[index];
    auto parentPath = [&] { return n.parent >= 0 ? relPath(n.parent) : std::string("/"); };
    auto flag = [&](bool nodeHas, bool defHas, const char* label) {
      // The text follows the direction: a final class not defined as final gives "Class is FINAL",
      // the reverse "Class should be FINAL".
      if (nodeHas == defHas) return;
      addResult(kNodeAttributeHasWrongValue, n, parentDefId, parentPath(),
                upperFirst(n.nodeType) + (nodeHas ? " is " : " should be ") + label);
    };
    auto access = [&]() {
      if (n.access == def.access) return;
      addResult(kNodeAttributeHasWrongValue, n, parentDefId, parentPath(),
                n.nodeType + " has " + n.access + " access, defined is " + def.access);
    };
    if (n.nodeType == "class") {
      flag(n.isAbstract, def.isAbstract, "ABSTRACT");
      flag(n.isFinal, def.isFinal, "FINAL");
      flag(n.isReadonly, def.isReadonly, "READONLY");
    } else if (n.nodeType == "method") {
      access();
      flag(n.isFinal, def.isFinal, "FINAL");
      flag(n.isStatic, def.isStatic, "STATIC");
    } else if (n.nodeType == "property") {
      access();
      flag(n.isStatic, def.isStatic, "STATIC");
    }
  }

  void requiredNodeCheck() {
    startProcess("Validate required nodes");
    for (size_t level = 0; level < levels_.size(); ++level) {
      levelProgress(static_cast<int>(level) + 1);
      bool any = false;
      for (int index : levels_[level]) {
        if (stopRequested()) return;
        const TreeNode& n = nodes_[index];
        // Passes over nodes marked invalid and those without a definition of their own, so no
        // children are demanded from them.
        if (!n.isValid || n.fileDefId <= 0) continue;
        any = true;
        const NodeDefRow* def = defs_.find(n.fileDefId);
        if (def == nullptr) throw std::runtime_error("Def node not found for node: " + n.name);
        for (size_t c : defs_.childrenOf(def->id))
          if (defs_.rows()[c].isRequired) checkRequiredChild(index, defs_.rows()[c]);
      }
      if (!any) return;
    }
  }

  void checkRequiredChild(int index, const NodeDefRow& required) {
    const TreeNode& n = nodes_[index];
    // Unlike in checkNode the node itself is included, since the names sought are those of its
    // children: for a directory Shop the built-in group "{dir}" gives "Shop".
    const ValueGroupLookup& groups = groupsFor(index, true, index);
    NodeValueList ignored;
    for (auto [child, end] = childrenOf(index); child != end; ++child)
      if (matcher_.execute(nodes_[*child].name, required.name, ignored, params_, groups)) return;

    Placeholder p;
    p.id = ++currNodeId_;
    p.parentIndex = index;
    p.fileDefId = required.id;
    p.nodeType = required.nodeType;
    p.name = fillValueGroups(required.name, groups);
    p.errorMsg = required.nodeType + " '" + p.name + "' not found";
    p.nodeDefPath = required.path;
    StructureResult r;
    r.ruleName = kRequiredNodeNotFound;
    // The result points at the existing parent; the placeholder row is added later by writeMarks.
    r.nodeId = n.id;
    r.nodeDefId = required.id;
    r.nodeType = required.nodeType;
    r.fileName = relPath(index);
    r.name = p.name;
    r.msg = p.errorMsg;
    results_.add(r);
    placeholders_.push_back(std::move(p));
  }

  struct Dependency {
    // `fileId` and the position belong to the using file; the used file is the key of the map that
    // holds the entry.
    std::int64_t fileId, lineNr, charNr;
    std::string dpcObjectName, objectName;
  };

  void unitCheck() {
    startProcess("Validate unit nodes");
    std::unordered_map<std::int64_t, std::vector<Dependency>> byUsedFile;
    std::unordered_map<std::int64_t, std::string> fileNames;
    bool loaded = false;
    for (size_t level = 0; level < levels_.size(); ++level) {
      levelProgress(static_cast<int>(level) + 1);
      for (int index : levels_[level]) {
        if (stopRequested()) return;
        const TreeNode& unit = nodes_[index];
        if (unit.nodeType != "dir" || unit.fileDefId <= 0 || !unit.isUnit) continue;
        // Loaded at the first unit, so a run without units never reads the dependency table.
        if (!loaded) {
          loadDependencies(byUsedFile, fileNames);
          loaded = true;
        }
        checkUnit(index, byUsedFile, fileNames);
      }
    }
  }

  void loadDependencies(std::unordered_map<std::int64_t, std::vector<Dependency>>& byUsedFile,
                        std::unordered_map<std::int64_t, std::string>& fileNames) {
    store::DataSetBase& dpc = v_.dpc_;
    if (!dpc.isLoaded) v_.codeData_.loadWholeTable(dpc);
    const KxDataSetState dpcState = KxDataSetHelper::getState(dpc);
    dpc.setFiltered(false);
    const int dpcFileId = dpc.fieldIndex("dpc_file_id"), fileId = dpc.fieldIndex("file_id"),
              lineNr = dpc.fieldIndex("line_nr"), charNr = dpc.fieldIndex("char_nr"),
              dpcObjectName = dpc.fieldIndex("dpc_object_name"), objectName = dpc.fieldIndex("object_name");
    // Keyed by the file used, so checkUnit finds all users of a file with one lookup.
    for (dpc.first(); !dpc.eof(); dpc.next())
      byUsedFile[dpc.asInteger(dpcFileId)].push_back({dpc.asInteger(fileId), dpc.asInteger(lineNr),
                                                      dpc.asInteger(charNr), dpc.asString(dpcObjectName),
                                                      dpc.asString(objectName)});
    KxDataSetHelper::setState(dpc, dpcState);

    store::DataSetBase& files = v_.codeData_.dataSetFile();
    if (!files.isLoaded) v_.codeData_.loadWholeTable(files);
    const KxDataSetState fileState = KxDataSetHelper::getState(files);
    files.setFiltered(false);
    const int id = files.fieldIndex("id"), name = files.fieldIndex("name");
    for (files.first(); !files.eof(); files.next()) fileNames.emplace(files.asInteger(id), files.asString(name));
    KxDataSetHelper::setState(files, fileState);

    // The uses of a file in the order of what they say, never by their ids, which an update
    // hands out otherwise than a full import: by the using file's name, then the position.
    auto nameOf = [&](std::int64_t fileId) -> const std::string& {
      // Static because the lambda returns a reference, which must outlive the call. Uses from
      // files without a known name sort first.
      static const std::string kNone;
      auto it = fileNames.find(fileId);
      return it == fileNames.end() ? kNone : it->second;
    };
    for (auto& [usedFile, uses] : byUsedFile)
      std::stable_sort(uses.begin(), uses.end(), [&](const Dependency& a, const Dependency& b) {
        return std::forward_as_tuple(nameOf(a.fileId), a.lineNr, a.charNr, a.dpcObjectName, a.objectName) <
               std::forward_as_tuple(nameOf(b.fileId), b.lineNr, b.charNr, b.dpcObjectName, b.objectName);
      });
  }

  // Every file below the unit, at any depth, is checked against the files that use it: a
  // user outside the unit's directory (compared as "/dir/" so "/src/Shop2" is not inside
  // "/src/Shop") is a finding.
  void checkUnit(int unitIndex, const std::unordered_map<std::int64_t, std::vector<Dependency>>& byUsedFile,
                 const std::unordered_map<std::int64_t, std::string>& fileNames) {
    const TreeNode& unit = nodes_[unitIndex];
    const std::string path = relPath(unitIndex);
    // The top node's path is already "/"; another slash would give "//" and match no ordinary
    // path.
    const std::string prefix = path == "/" ? "/" : path + "/";
    auto [begin, end] = childrenOf(unitIndex);
    std::vector<int> stack(begin, end);
    std::vector<int> files;
    // Walks down through directories and stops at files, so classes and members below a file are
    // not visited. The files of a unit nested in this one are collected as well.
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      if (nodes_[i].nodeType == "file") files.push_back(i);
      else if (nodes_[i].nodeType == "dir") {
        auto [childBegin, childEnd] = childrenOf(i);
        stack.insert(stack.end(), childBegin, childEnd);
      }
    }
    // The stack yields files in a mixed order; sorted indexes give id order and so a stable order
    // of results.
    std::sort(files.begin(), files.end());
    for (int i : files) {
      TreeNode& file = nodes_[i];
      auto uses = byUsedFile.find(file.codeFileId);
      if (uses == byUsedFile.end()) continue;
      for (const Dependency& use : uses->second) {
        auto user = fileNames.find(use.fileId);
        if (user == fileNames.end() || user->second.starts_with(prefix)) continue;
        StructureResult r;
        r.ruleName = kNodeUsedOutsideUnit;
        // The result names the unit as its node but the using file and position as its place.
        r.nodeId = unit.id;
        r.nodeDefId = unit.fileDefId;
        r.nodeType = "file";
        r.fileId = use.fileId;
        r.fileName = user->second;
        r.name = use.dpcObjectName;
        r.msg = use.dpcObjectName + " used in " + use.objectName;
        r.lineNr = use.lineNr;
        r.charNr = use.charNr;
        results_.add(r);
        // Later uses overwrite the message, so the last one stays; isValid is not changed.
        file.errorMsg = "Node \"" + use.dpcObjectName + "\" used outside unit";
      }
    }
  }

  static std::string defPathText(const TreeNode& n) {
    switch (n.defPath) {
      case DefPath::None: return {};
      case DefPath::Def: return n.pathDef->path;
      case DefPath::AcceptAll: return (n.pathDef != nullptr ? n.pathDef->path : std::string()) + "/*";
      case DefPath::NotFound: return "-";
    }
    return {};
  }

  // Only rows whose marks change are written: most of a large tree keeps its marks from run
  // to run, and a row below an accepted subtree keeps the reset state.
  void writeMarks() {
    store::DataSetNode& table = v_.nodes_;
    // The same view as in readTree, without which position and row would not agree.
    table.setFiltered(false);
    table.setIndexFieldNames("");
    const int fileDefId = table.fieldIndex("file_def_id"), isValid = table.fieldIndex("is_valid"),
              isUnit = table.fieldIndex("is_unit"), isValidated = table.fieldIndex("is_validated"),
              ruleName = table.fieldIndex("__rulename"), errorMsg = table.fieldIndex("__error_msg"),
              nodeDefPath = table.fieldIndex("__node_def_path");
    for (const TreeNode& n : nodes_) {
      // Between reading and writing the table keeps its rows and this order.
      if (table.rowAt(n.position) != n.row) continue;
      const std::string path = defPathText(n);
      // A file_def_id that is null counts as changed, so that a number is stored in its place.
      const bool same = table.integerAt(n.row, fileDefId) == n.fileDefId && !table.isNullAt(n.row, fileDefId) &&
                        table.booleanAt(n.row, isValid) == n.isValid && table.booleanAt(n.row, isUnit) == n.isUnit &&
                        table.booleanAt(n.row, isValidated) == n.isValidated &&
                        table.textAt(n.row, ruleName) == n.ruleName && table.textAt(n.row, errorMsg) == n.errorMsg &&
                        table.textAt(n.row, nodeDefPath) == path;
      if (same) continue;
      // Record numbers start at 1, positions at 0.
      table.setRecNo(n.position + 1);
      table.edit();
      table.setAsInteger(fileDefId, n.fileDefId);
      table.setAsBoolean(isValid, n.isValid);
      table.setAsBoolean(isUnit, n.isUnit);
      table.setAsBoolean(isValidated, n.isValidated);
      table.setAsString(ruleName, n.ruleName);
      table.setAsString(errorMsg, n.errorMsg);
      table.setAsString(nodeDefPath, path);
      table.post();
    }
    // Appended after the loop above, so the positions it works with stay as read.
    for (const Placeholder& p : placeholders_) {
      const TreeNode& parent = nodes_[p.parentIndex];
      table.append();
      table.fieldByName("id").setAsInteger(p.id);
      table.fieldByName("name").setAsString(p.name);
      table.fieldByName("file_def_id").setAsInteger(p.fileDefId);
      table.fieldByName("parent_id").setAsInteger(parent.id);
      table.fieldByName("__parent_ids").setAsString(parentIdsOf(p.parentIndex));
      // This name is how the next run's readTree recognises the row and removes it.
      table.fieldByName("__rulename").setAsString(kRequiredNodeNotFound);
      table.fieldByName("level").setAsInteger(parent.level + 1);
      table.fieldByName("node_type").setAsString(p.nodeType);
      table.fieldByName("__error_msg").setAsString(p.errorMsg);
      table.fieldByName("is_required").setAsBoolean(true);
      table.fieldByName("is_visible").setAsBoolean(parent.isVisible);
      table.fieldByName("__node_def_path").setAsString(p.nodeDefPath);
      table.post();
    }
  }

  // The ancestors of a placeholder below `parent`, nearest first, ending with 0.
  std::string parentIdsOf(int parent) const {
    // Starts with the parent itself: 7 below 3 below 1 gives "7,3,1,0".
    std::string ids;
    for (int i = parent; i >= 0; i = nodes_[i].parent) ids += std::to_string(nodes_[i].id) + ",";
    return ids + "0";
  }

  NodeStructureValidator& v_;
  NodeDefTree defs_;
  NodeParamList params_;
  FileNameMatcher matcher_;
  // In id order; fixed once placeNodes has run, as parent, first_, children_ and levels_ hold
  // indexes into it.
  std::vector<TreeNode> nodes_;
  std::vector<int> first_, children_;
  std::unordered_map<int, int> indexById_;
  std::vector<std::vector<int>> levels_;
  std::vector<Placeholder> placeholders_;
  StructureResultWriter results_;
  ValueGroupLookup groups_;
  const int valueFileId_, valueParamName_, valueValue_;
  int groupValuesFrom_ = -1, groupDataParent_ = -1;
  bool groupIncludeSelf_ = false;
  int maxLevel_ = 0;
  int currNodeId_ = 0;
  int position_ = 0;
};

NodeStructureValidator::NodeStructureValidator(store::CodeDbData& codeData, store::DataSetNode& nodes,
                                               DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam,
                                               DataSetNodeValue& nodeValue, store::DataSetBase& dpc,
                                               rules::DataSetValidationResult& results)
    : codeData_(codeData), nodes_(nodes), nodeDef_(nodeDef), nodeParam_(nodeParam), nodeValue_(nodeValue),
      dpc_(dpc), results_(results) {}

// Gathers bookmarks before deleting, and with the filter off, so hidden rows of this group go as
// well.
void NodeStructureValidator::removeStructureResults() {
  // The code validator's results share the table and stay.
  results_.setFiltered(false);
  const int group = results_.fieldIndex("group_name");
  std::vector<Bookmark> rows;
  for (results_.first(); !results_.eof(); results_.next())
    if (results_.asString(group) == rules::CodeRuleSpec::kStructureSet) rows.push_back(results_.getBookmark());
  for (const Bookmark& row : rows)
    if (results_.gotoBookmark(row)) results_.deleteRecord();
}

bool NodeStructureValidator::execute() {
  stopped_ = false;
  // Taken before anything below moves a cursor or a filter; `restore` puts them back on success
  // and on an exception alike. The cleared results and values are not brought back.
  const KxDataSetState defState = KxDataSetHelper::getState(nodeDef_);
  const KxDataSetState nodeState = KxDataSetHelper::getState(nodes_);
  const KxDataSetState paramState = KxDataSetHelper::getState(nodeParam_);
  const KxDataSetState valueState = KxDataSetHelper::getState(nodeValue_);
  removeStructureResults();
  nodeValue_.emptyDataSet();
  nodes_.disableControls();
  nodeValue_.disableControls();
  results_.disableControls();
  auto restore = [&] {
    results_.enableControls();
    nodeValue_.enableControls();
    nodes_.enableControls();
    KxDataSetHelper::setState(nodeValue_, valueState);
    KxDataSetHelper::setState(nodeParam_, paramState);
    KxDataSetHelper::setState(nodes_, nodeState);
    KxDataSetHelper::setState(nodeDef_, defState);
  };
  try {
    Run(*this).execute();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // False after a stop, in which case marks and results cover just the part that was examined.
  return !stopped_;
}

}  // namespace qm::structure
