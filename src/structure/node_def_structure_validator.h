#pragma once

#include <string>
#include <vector>

namespace qm::structure {

class DataSetNodeDef;
class DataSetNodeParam;

// A definition node the check marked.
struct NodeDefError {
  int id = 0;
  std::string path;  // as DataSetNodeDef::getPath gives it
  std::string msg;
};

// Checks the node structure definition itself: every name parses, every parameter and value
// group is defined and bound by an ancestor where it is used, a parameter is not bound
// twice on one path, units do not nest, and a class with several extends options requires
// none of them. Faulty nodes get __has_error and __error_msg; a project can be validated
// only against a definition without marks.
class NodeDefStructureValidator {
 public:
  NodeDefStructureValidator(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam)
      : nodeDef_(nodeDef), nodeParam_(nodeParam) {}

  // Clears and sets the marks; true when no node is marked. Both tables' view state is kept.
  bool execute();
  // The marks of the last execute, in table order.
  const std::vector<NodeDefError>& errors() const { return errors_; }

 private:
  DataSetNodeDef& nodeDef_;
  DataSetNodeParam& nodeParam_;
  std::vector<NodeDefError> errors_;
};

}  // namespace qm::structure
