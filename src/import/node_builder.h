#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qm::import {

// One row of the `node` table as the builder writes it; every other column stays empty.
struct NodeRow {
  int id = 0;
  std::string name;
  std::string nodeType;
  int parentId = 0;
  int level = 0;
  int codeFileId = 0;
  std::string access;
  bool isReadonly = false;
  bool isStatic = false;
  bool isFinal = false;
  bool isAbstract = false;
  int fileId = 0;  // id of the node of the containing file; 0 for "dir" and "file" nodes
  int lineNr = 0;
  int charNr = 0;
};

// The stored rows the tree is built from, each list in id order.
struct NodeSource {
  struct Dir {
    std::string name, dirName;
  };
  struct File {
    int id = 0;
    std::string name, dirName;
    int classCount = 0, enumCount = 0, interfaceCount = 0, traitCount = 0, functionCount = 0;
  };
  struct Function {
    int id = 0, fileId = 0, lineNr = 0, charNr = 0;
    std::string name;
  };
  struct Type {
    int id = 0, fileId = 0, lineNr = 0, charNr = 0;
    std::string name, extendsClassName;
    bool isFinal = false, isReadonly = false, isAbstract = false;
  };
  struct InterfaceImplement {
    int classId = 0;
    std::string interfaceName;
  };
  struct Const {
    int fileId = 0, lineNr = 0, charNr = 0;
    std::string objectType, objectName, name;
  };
  struct TraitUse {
    int classId = 0, lineNr = 0, charNr = 0;
    std::string useTraitName;
  };
  struct Property {
    std::string ownerCode, name, type, access;
    int lineNr = 0, charNr = 0;
    bool isReadonly = false, isStatic = false;
  };
  struct Method {
    int id = 0, lineNr = 0, charNr = 0;
    std::string ownerCode, name, resultType, access;
    bool isAbstract = false, isStatic = false, isFinal = false;
  };
  struct Argument {
    std::string ownerCode, name, type;
    int lineNr = 0, charNr = 0;
  };

  std::vector<Dir> dirs;
  std::vector<File> files;
  std::vector<Function> functions;
  std::vector<Type> classes, enums, interfaces, traits;
  std::vector<InterfaceImplement> interfaceImplements;
  std::vector<Const> consts;
  std::vector<TraitUse> traitUses;
  std::vector<Property> properties;
  std::vector<Method> methods;
  std::vector<Argument> arguments;
  // The progress estimate's sums: result types of methods, types of properties and arguments.
  std::int64_t methodResultTypeCount = 0, propertyTypeCount = 0, argumentTypeCount = 0;
};

// Where the subtree of a file lies in an earlier node table (ids of that table): the file node,
// the last of its members, and the file node's place among that table's file nodes.
struct EarlierSubtree {
  int fileNodeId = 0;
  int lastId = 0;
  int order = 0;
};

// Lays the snapshot out as one tree: directories, files, and in each file its functions and
// types with their members down to argument and result types. Nodes are made depth first, so
// a parent always precedes its children and ids grow in that order. A directory's
// subdirectories, then its files, come by name in byte order, which is their id order after a
// full import.
class NodeBuilder {
 public:
  std::function<void(int max)> onStart;
  std::function<void(int index)> onProgress;
  // Receives every node as it is made; the import writes it to the `node` table.
  std::function<void(const NodeRow& row)> onNode;

  // Files (by `file` row id) whose subtree an earlier table holds for the same rows: a file's
  // subtree depends on its own rows alone, so it comes back with every id shifted by one
  // constant. Their file nodes are made as usual; their members are handed to onCopy.
  const std::unordered_map<int, EarlierSubtree>* earlierSubtrees = nullptr;
  // A run of member nodes of the earlier table, ids first to last with its "dir" and "file"
  // nodes left out, to be taken over with id, parent_id and file_id raised by `shift`.
  // Consecutive subtrees with the same shift come as one run.
  std::function<void(int first, int last, int shift)> onCopy;

  // Returns the number of nodes made.
  int execute(const NodeSource& source);

 private:
  class Walk;
};

// Parts of a type text split at "|", each trimmed; empty parts are dropped.
std::vector<std::string> splitTypeParts(const std::string& type);

}  // namespace qm::import
