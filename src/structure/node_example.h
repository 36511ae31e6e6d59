#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "structure/data_set_node_def.h"

namespace qm::structure {

// The parameter values an example node was made with: id, param_id, file_id (the example
// node), file_def_id, param_name, value.
class DataSetNodeExampleValue : public MemTable {
 public:
  DataSetNodeExampleValue();
};

// Expands a node structure definition into a sample project tree: every parameter of a
// name is replaced by each of its permitted values ("*" and "+" by "any_a" and "any_b"),
// below every example of the parent definition; value groups take the values recorded
// above, "{dir}", "{file}" and "{type}" the example's own directory, file and type names.
class NodeExampleGenerator {
 public:
  // Fills example() in tree order and values(); "" on success. A name that does not parse
  // or a param that is missing or defined twice ends the generation with a message; what
  // was made up to then stays. Both definition tables' view state is kept.
  std::string generateExample(DataSetNodeDef& nodeDef, DataSetNodeParam& nodeParam);

  DataSetNodeExample& example() { return example_; }
  DataSetNodeExampleValue& values() { return values_; }

 private:
  DataSetNodeExample example_;
  DataSetNodeExampleValue values_;
};

// The example table in tree order (see sortInTreeOrder).
void sortDataSet(DataSetNodeExample& example);

// `text` split at CR, LF, blanks, ",", "|", ";" and ":"; pieces trimmed, empty ones dropped.
std::vector<std::string> parseValues(std::string_view text);

// The example as an indented tree, one node a line: two spaces per level below the root,
// the name and the node type in brackets ("  src [dir]").
std::string exampleTreeText(DataSetNodeExample& example);

}  // namespace qm::structure
