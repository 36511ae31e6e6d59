/*
 * Turns the rows of a snapshot into a tree of nodes numbered depth first, handing nodes to the
 * builder's events instead of keeping them. A Walk groups the source rows by their owner once,
 * then descends from the root directory through directories and files to types, members and type
 * parts. Ids come from one counter, so a parent has its id before its children need it, and a
 * file's members fill an unbroken range of ids right behind the file node. Where an earlier
 * subtree exists for a file, that range is copied with shifted ids instead of being rebuilt, and
 * neighbouring copies are joined before they go out through onCopy.
 */
#include "import/node_builder.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "support/text.h"

namespace qm::import {

// Empty parts are dropped and repeated ones kept: "int||string" gives two parts, "A|A" also two.
std::vector<std::string> splitTypeParts(const std::string& type) {
  std::vector<std::string> parts;
  if (type.empty()) return parts;
  for (const auto& part : text::split(type, '|')) {
    auto trimmed = text::trim(part);
    if (!trimmed.empty()) parts.emplace_back(trimmed);
  }
  return parts;
}

namespace {

// The groups hold pointers into `rows`, in the order of the rows, so the vector must outlive them
// and must not be changed meanwhile.
template <class Row, class Key>
std::unordered_map<Key, std::vector<const Row*>> groupBy(const std::vector<Row>& rows, Key (*key)(const Row&)) {
  std::unordered_map<Key, std::vector<const Row*>> groups;
  for (const auto& row : rows) groups[key(row)].push_back(&row);
  return groups;
}

template <class Map, class Key>
const typename Map::mapped_type& lookup(const Map& map, const Key& key) {
  // One empty list per map type, so a missing key can be answered by reference and callers can
  // loop over the result without a test.
  static const typename Map::mapped_type kEmpty;
  auto it = map.find(key);
  return it == map.end() ? kEmpty : it->second;
}

std::string lastPart(const std::string& path) {
  std::string p = text::replaceAll(path, "\\", "/");
  auto pos = p.find_last_of('/');
  return pos == std::string::npos ? p : p.substr(pos + 1);
}

}  // namespace

// The state of a single run. The counter is never reset and the groups point into the source, so
// each run needs a Walk of its own and a source that stays unchanged until it ends.
class NodeBuilder::Walk {
 public:
  Walk(NodeBuilder& builder, const NodeSource& source) : builder_(builder), source_(source) {
    dirsByParent_ = groupBy<NodeSource::Dir, std::string>(source.dirs, [](const NodeSource::Dir& d) { return d.dirName; });
    filesByDir_ = groupBy<NodeSource::File, std::string>(source.files, [](const NodeSource::File& f) { return f.dirName; });
    // Directories and files by name, as the listing gives them a full import's ids: a file an
    // update re-reads keeps its place in the tree instead of moving behind its directory's
    // other files, and a new directory comes where a full import puts it.
    for (auto& [parent, dirs] : dirsByParent_)
      std::stable_sort(dirs.begin(), dirs.end(),
                       [](const NodeSource::Dir* a, const NodeSource::Dir* b) { return a->name < b->name; });
    for (auto& [dir, files] : filesByDir_)
      std::stable_sort(files.begin(), files.end(),
                       [](const NodeSource::File* a, const NodeSource::File* b) { return a->name < b->name; });
    auto byFile = [](const NodeSource::Type& t) { return t.fileId; };
    functionsByFile_ = groupBy<NodeSource::Function, int>(source.functions,
                                                          [](const NodeSource::Function& f) { return f.fileId; });
    classesByFile_ = groupBy<NodeSource::Type, int>(source.classes, byFile);
    enumsByFile_ = groupBy<NodeSource::Type, int>(source.enums, byFile);
    interfacesByFile_ = groupBy<NodeSource::Type, int>(source.interfaces, byFile);
    traitsByFile_ = groupBy<NodeSource::Type, int>(source.traits, byFile);
    implementsByClass_ = groupBy<NodeSource::InterfaceImplement, int>(
        source.interfaceImplements, [](const NodeSource::InterfaceImplement& i) { return i.classId; });
    traitUsesByClass_ = groupBy<NodeSource::TraitUse, int>(source.traitUses,
                                                           [](const NodeSource::TraitUse& u) { return u.classId; });
    // An owner code is a kind letter and an id, such as "C12" for class 12. The letter keeps a
    // class and an enum with the same id apart.
    propertiesByOwner_ = groupBy<NodeSource::Property, std::string>(
        source.properties, [](const NodeSource::Property& p) { return p.ownerCode; });
    methodsByOwner_ = groupBy<NodeSource::Method, std::string>(source.methods,
                                                               [](const NodeSource::Method& m) { return m.ownerCode; });
    argumentsByOwner_ = groupBy<NodeSource::Argument, std::string>(
        source.arguments, [](const NodeSource::Argument& a) { return a.ownerCode; });
    // Constants are matched by file id and class name together, so classes of the same name in
    // different files do not mix theirs.
    for (const auto& c : source.consts)
      if (c.objectType == "C") constsByClass_[{c.fileId, c.objectName}].push_back(&c);
  }

  void run() {
    // The root becomes node 1, at level 1, with 0 as its parent; no node has the id 0.
    directory("/", 0, 1);
    // The last run of copies is still pending when the walk ends and would be lost without this.
    flushCopy();
  }
  int count() const { return currId_; }

 private:
  struct Pos {
    int lineNr = 0, charNr = 0;
  };

  int save(NodeRow row) {
    row.id = ++currId_;
    // memberRow puts this id into the nodes that follow, so it must be set before any member of
    // the file is built.
    if (row.nodeType == "file") currFileNodeId_ = row.id;
    if (builder_.onNode) builder_.onNode(row);
    if (builder_.onProgress) builder_.onProgress(currId_);
    return row.id;
  }

  // A node inside the current file: types, members and their parts.
  NodeRow memberRow(const std::string& name, const char* type, int parent, int level, Pos pos) const {
    NodeRow row;
    row.name = name;
    row.nodeType = type;
    row.parentId = parent;
    row.level = level;
    row.codeFileId = currCodeFileId_;
    row.fileId = currFileNodeId_;
    row.lineNr = pos.lineNr;
    row.charNr = pos.charNr;
    return row;
  }

  // For nodes that need no further columns. Types, properties and methods fill in the row from
  // memberRow first, because save hands it out at once.
  int member(const std::string& name, const char* type, int parent, int level, Pos pos) {
    return save(memberRow(name, type, parent, level, pos));
  }

  void directory(const std::string& path, int parent, int level) {
    NodeRow row;
    row.name = path == "/" ? "root" : lastPart(path);
    row.nodeType = "dir";
    row.parentId = parent;
    row.level = level;
    int id = save(std::move(row));
    // Passing over a row that names itself as its parent, as a root "/" listed under "/" would,
    // keeps the recursion from running forever.
    for (const auto* d : lookup(dirsByParent_, path))
      if (d->name != path) directory(d->name, id, level + 1);
    for (const auto* f : lookup(filesByDir_, path)) file(*f, id, level + 1);
  }

  void file(const NodeSource::File& f, int parent, int level) {
    NodeRow row;
    row.name = lastPart(f.name);
    row.nodeType = "file";
    row.parentId = parent;
    row.level = level;
    row.codeFileId = f.id;
    currCodeFileId_ = f.id;
    int id = save(std::move(row));
    // Comes after save, because the shift of the copied ids depends on the new id of the file
    // node.
    if (takeOver(f.id, id)) return;
    // The counts in the file row decide whether the groups are consulted at all; with a count of 0
    // the rows of that kind give no nodes.
    if (f.functionCount > 0)
      for (const auto* fn : lookup(functionsByFile_, f.id)) {
        int fnId = member(fn->name, "function", id, level + 1, {fn->lineNr, fn->charNr});
        arguments("F" + std::to_string(fn->id), fnId, level + 2);
      }
    if (f.classCount > 0)
      for (const auto* t : lookup(classesByFile_, f.id)) type(*t, "class", 'C', id, level + 1);
    if (f.enumCount > 0)
      for (const auto* t : lookup(enumsByFile_, f.id)) type(*t, "enum", 'E', id, level + 1);
    if (f.interfaceCount > 0)
      for (const auto* t : lookup(interfacesByFile_, f.id)) type(*t, "interface", 'I', id, level + 1);
    if (f.traitCount > 0)
      for (const auto* t : lookup(traitsByFile_, f.id)) type(*t, "trait", 'T', id, level + 1);
  }

  // Takes the members of an unchanged file from the earlier table; false when it has none.
  bool takeOver(int fileId, int fileNodeId) {
    if (!builder_.earlierSubtrees) return false;
    auto it = builder_.earlierSubtrees->find(fileId);
    if (it == builder_.earlierSubtrees->end()) return false;
    const EarlierSubtree& earlier = it->second;
    // With an earlier file node 10 and last id 14 there are 4 members, 11 to 14. If the new file
    // node is 13, the shift is 3 and they become 14 to 17.
    int members = earlier.lastId - earlier.fileNodeId;
    int shift = fileNodeId - earlier.fileNodeId;
    // Runs join when nothing of the earlier table lies between them and the shift is the same.
    if (copy_.last > 0 && copy_.shift == shift && copy_.order + 1 == earlier.order) {
      // A file without members leaves the range as it is but still moves the order on below, so
      // the run stays open for the file after it.
      if (members > 0) copy_.last = earlier.lastId;
    } else if (members > 0) {
      flushCopy();
      copy_ = {earlier.fileNodeId + 1, earlier.lastId, shift, 0};
    } else {
      // Nothing to copy and no run to join. The pending run keeps its old order, so a later file
      // cannot join it across this gap.
      return true;
    }
    copy_.order = earlier.order;
    // Reserves the ids of the copied members, so the next new node is numbered behind them
    // although the copy itself has not gone out yet.
    currId_ += members;
    if (builder_.onProgress) builder_.onProgress(currId_);
    return true;
  }

  // Hands over the pending run, both ends inclusive. This may happen after nodes with higher ids
  // have gone through onNode, so the events do not arrive in id order.
  void flushCopy() {
    if (copy_.last > 0 && builder_.onCopy) builder_.onCopy(copy_.first, copy_.last, copy_.shift);
    copy_ = {};
  }

  // `kind` is the node type written out, while `code` selects the parts that only classes have and
  // forms the owner code for properties and methods.
  void type(const NodeSource::Type& t, const char* kind, char code, int parent, int level) {
    Pos pos{t.lineNr, t.charNr};
    NodeRow row = memberRow(t.name, kind, parent, level, pos);
    if (code == 'C') {
      row.isFinal = t.isFinal;
      row.isAbstract = t.isAbstract;
      row.isReadonly = t.isReadonly;
    }
    int id = save(std::move(row));
    int child = level + 1;
    if (code == 'C') {
      // The extends and use_interface nodes take the position of the class itself; constants and
      // trait uses have their own.
      if (!t.extendsClassName.empty()) member(t.extendsClassName, "extends", id, child, pos);
      for (const auto* i : lookup(implementsByClass_, t.id)) member(i->interfaceName, "use_interface", id, child, pos);
      auto consts = constsByClass_.find({t.fileId, t.name});
      if (consts != constsByClass_.end())
        for (const auto* c : consts->second) member(c->name, "const", id, child, {c->lineNr, c->charNr});
      for (const auto* u : lookup(traitUsesByClass_, t.id))
        member(u->useTraitName, "use_trait", id, child, {u->lineNr, u->charNr});
    }
    std::string owner = std::string(1, code) + std::to_string(t.id);
    for (const auto* p : lookup(propertiesByOwner_, owner)) {
      NodeRow prop = memberRow(p->name, "property", id, child, {p->lineNr, p->charNr});
      prop.access = p->access;
      prop.isReadonly = p->isReadonly;
      prop.isStatic = p->isStatic;
      int propId = save(std::move(prop));
      // A property of type "int|null" gets two child nodes, one for each part, both at the
      // position of the property.
      for (const auto& part : splitTypeParts(p->type))
        member(part, "property_type", propId, child + 1, {p->lineNr, p->charNr});
    }
    for (const auto* m : lookup(methodsByOwner_, owner)) {
      NodeRow method = memberRow(m->name, "method", id, child, {m->lineNr, m->charNr});
      method.access = m->access;
      method.isAbstract = m->isAbstract;
      method.isStatic = m->isStatic;
      method.isFinal = m->isFinal;
      int methodId = save(std::move(method));
      // Arguments come before the result types, so they get the lower ids under the method.
      arguments("M" + std::to_string(m->id), methodId, child + 1);
      for (const auto& part : splitTypeParts(m->resultType))
        member(part, "result_type", methodId, child + 1, {m->lineNr, m->charNr});
    }
  }

  // Serves functions and methods alike; the prefix "F" or "M" keeps function 7 and method 7 apart.
  void arguments(const std::string& owner, int parent, int level) {
    for (const auto* a : lookup(argumentsByOwner_, owner)) {
      int argId = member(a->name, "argument", parent, level, {a->lineNr, a->charNr});
      for (const auto& part : splitTypeParts(a->type))
        member(part, "argument_type", argId, level + 1, {a->lineNr, a->charNr});
    }
  }

  NodeBuilder& builder_;
  const NodeSource& source_;
  int currId_ = 0;
  int currFileNodeId_ = 1;
  int currCodeFileId_ = 0;
  // The pending run: first and last are ids in the earlier table, a new id is the earlier one plus
  // shift, and order is the place of the last file joined. A last of 0 means that no run is
  // pending.
  struct Copy {
    int first = 0, last = 0, shift = 0, order = 0;
  } copy_;
  std::unordered_map<std::string, std::vector<const NodeSource::Dir*>> dirsByParent_;
  std::unordered_map<std::string, std::vector<const NodeSource::File*>> filesByDir_;
  std::unordered_map<int, std::vector<const NodeSource::Function*>> functionsByFile_;
  std::unordered_map<int, std::vector<const NodeSource::Type*>> classesByFile_, enumsByFile_, interfacesByFile_,
      traitsByFile_;
  std::unordered_map<int, std::vector<const NodeSource::InterfaceImplement*>> implementsByClass_;
  std::unordered_map<int, std::vector<const NodeSource::TraitUse*>> traitUsesByClass_;
  std::unordered_map<std::string, std::vector<const NodeSource::Property*>> propertiesByOwner_;
  std::unordered_map<std::string, std::vector<const NodeSource::Method*>> methodsByOwner_;
  std::unordered_map<std::string, std::vector<const NodeSource::Argument*>> argumentsByOwner_;
  // An ordered map, because the standard library has no hash for a pair.
  std::map<std::pair<int, std::string>, std::vector<const NodeSource::Const*>> constsByClass_;
};

int NodeBuilder::execute(const NodeSource& source) {
  if (onStart) {
    // An extending class gives two nodes, its own and the extends node, so 10 classes of which 3
    // extend another count as 13.
    std::int64_t classesExtending = 0;
    for (const auto& c : source.classes)
      if (!c.extendsClassName.empty()) ++classesExtending;
    std::int64_t max = static_cast<std::int64_t>(source.classes.size()) + classesExtending + source.enums.size() +
                       source.interfaces.size() + source.interfaceImplements.size() + source.traits.size() +
                       source.traitUses.size() + source.methods.size() + source.methodResultTypeCount +
                       source.properties.size() + source.propertyTypeCount + source.arguments.size() +
                       source.argumentTypeCount;
    onStart(static_cast<int>(max));
  }
  Walk walk(*this, source);
  walk.run();
  // The last id given, which is also the number of nodes, copied members included.
  return walk.count();
}

}  // namespace qm::import
