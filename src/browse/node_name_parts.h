#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::browse {

// One piece of a node name as a node tree draws it.
struct NodeNamePart {
  std::string text;
  bool isGroup = false;  // holds "{" or "[": a parameter or value group
};

// The trimmed name cut into parts: a new part begins at every "{" or "[" and after every
// "}" or "]". "Controller[name].php" is "Controller", "[name]" (a group) and ".php".
std::vector<NodeNamePart> splitNodeName(std::string_view name);

// The image index of a node type in the type image list ("dir" and "file"/"doc" use the
// directory-and-file list instead, see isDirOrFileNode).
int nodeTypeImageIndex(std::string_view nodeType);
// 0 for "dir", 1 for "file" and "doc", -1 for every other type.
int dirFileImageIndex(std::string_view nodeType);

}  // namespace qm::browse
