#pragma once

#include <string>
#include <string_view>

namespace qm::structure {

class DataSetNodeDef;
class DataSetNodeParam;

struct NodeNameValidatorResult {
  bool succces = false;
  std::string msg;
};

// Where a definition name is to be used: the node's type, its parent definition and its own
// id (0 for a node that does not exist yet), so its siblings can be told apart from itself.
struct NodeDefPlace {
  std::string nodeType;
  int parentId = 0;
  int id = 0;
};

// Checks a name typed for a definition node: it must parse, use only permitted characters,
// name defined params and value groups, use wildcards only where allowed, and differ from
// the names of its siblings. The first failing check gives the message.
class NodeNameValidator {
 public:
  NodeNameValidator(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam)
      : nodeDef_(nodeDef), nodeParam_(nodeParam) {}

  // For the definition node that is current in the definition table.
  NodeNameValidatorResult execute(std::string_view nodeName, bool isRequired);
  // For a node at `place`; both tables' view state is kept.
  NodeNameValidatorResult execute(std::string_view nodeName, bool isRequired, const NodeDefPlace& place);

 private:
  DataSetNodeDef& nodeDef_;
  DataSetNodeParam& nodeParam_;
};

}  // namespace qm::structure
