#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm::import {

// One row of the `dpc` table: the dependent object (object_*) and what it depends on (dpc_*).
struct DpcRow {
  std::string objectType, objectNamespace, objectName;
  std::string dpcObjectType, dpcObjectNamespace, dpcObjectName;
  std::string dpcType;
  int dpcFileId = 0;  // file of the dependency when it is a class of the project, else 0
  int fileId = 0, lineNr = 0, charNr = 0;
};

// The stored rows dependencies are derived from, each list in id order.
struct DpcSource {
  struct Type {
    int id = 0, fileId = 0, lineNr = 0, charNr = 0;
    std::string ns, name, extendsNamespace, extendsClassName;
  };
  struct Method {
    std::string objectType, ns, objectName;
    std::string resultTypeNamespace, resultType, docResultTypeNamespace, docResultType;
    bool resultTypeIsScalar = false, docResultTypeIsScalar = false;
    int fileId = 0, lineNr = 0, charNr = 0;
  };
  struct Property {
    std::string objectType, ns, objectName;
    std::string typeNamespace, type, docTypeNamespace, docType;
    bool docTypeIsScalar = false;
    int fileId = 0, lineNr = 0, charNr = 0;
  };
  struct Argument {
    std::string objectType, ns, objectName;
    std::string typeNamespace, type, docTypeNamespace, docType;
    bool isInternal = false, isScalar = false;
    int fileId = 0, lineNr = 0, charNr = 0;
  };
  struct Use {  // a trait use or an interface implementation
    std::string name, ns;
    int classId = 0, enumId = 0, traitId = 0;
  };
  struct ObjectCreate {
    std::string objectType, ns, objectName, createNamespace, createClassName;
    bool isInternal = false, isVar = false;
    int fileId = 0, lineNr = 0, charNr = 0;
  };

  std::vector<Type> classes, enums, traits;
  std::vector<Method> methods;
  std::vector<Property> properties;
  std::vector<Argument> arguments;
  std::vector<Use> traitUses, interfaceImplements;
  std::vector<ObjectCreate> objectCreates;
};

// The project's classes and enums by namespace and name (exact text), as the passes look
// them up: a row's dependency code and `dpc_file_id` depend on these alone.
class DpcTypeIndex {
 public:
  DpcTypeIndex(const std::vector<DpcSource::Type>& classes, const std::vector<DpcSource::Type>& enums);
  bool classExists(const std::string& ns, const std::string& name) const;
  bool enumExists(const std::string& ns, const std::string& name) const;
  // The file of the first class (by id) of that namespace and name; 0 when there is none.
  int classFileId(const std::string& ns, const std::string& name) const;
  // Sets `dpcObjectType` of a result, property or argument row and `dpcFileId` of every row
  // as the passes make them; the other columns stay.
  void resolve(DpcRow& row) const;

 private:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, int> classFileIds_;
  std::set<Key> enums_;
};

// Derives the dependency rows between code objects in seven passes: class extends, method
// result types, property types, argument types, trait uses, interface implementations and
// object creations. Lookups of project classes and enums go to the given rows only.
class DpcDataSetBuilder {
 public:
  std::function<void(int max)> onStart;
  std::function<void(int index)> onProgress;
  std::function<void(const DpcRow& row)> onRow;
  // Whether a class name is one of PHP's built-in classes; consulted by the extends pass only.
  std::function<bool(const std::string& name)> isInternalClass;

  // Returns the number of rows made. Lookups go to the source's own classes and enums, or to
  // `index` when given (the source may then hold the rows of a few files only).
  int execute(const DpcSource& source);
  int execute(const DpcSource& source, const DpcTypeIndex& index);
};

// A type name is a type unless, stripped of " ", "[", "]" and "?" at both ends and
// lower-cased, it is a scalar word, a pseudo type or "exception".
bool isDpcType(const std::string& name);

}  // namespace qm::import
