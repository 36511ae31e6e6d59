/*
 * Cuts node names into drawable parts and maps node types to image indexes.
 */
#include "browse/node_name_parts.h"

#include "support/text.h"

namespace qm::browse {

std::vector<NodeNamePart> splitNodeName(std::string_view name) {
  std::vector<NodeNamePart> parts;
  std::string current;
  // Skipping empty text avoids empty parts between adjacent groups, as in "a[b][c]". The group
  // flag must be read before the text is moved out.
  auto flush = [&] {
    if (current.empty()) return;
    const bool group = current.find_first_of("{[") != std::string::npos;
    parts.push_back({std::move(current), group});
    current.clear();
  };
  // Nesting is not tracked: "{a[b]}" gives "{a", "[b]" and "}", the last not a group.
  for (char c : text::trim(name)) {
    if (c == '{' || c == '[') flush();
    current += c;
    if (c == '}' || c == ']') flush();
  }
  flush();
  return parts;
}

int dirFileImageIndex(std::string_view nodeType) {
  if (nodeType == "dir") return 0;
  if (nodeType == "file" || nodeType == "doc") return 1;
  return -1;
}

// Whole names go first, as their initials would pick another image: "extends" would get 2 instead
// of 8.
int nodeTypeImageIndex(std::string_view nodeType) {
  if (nodeType == "use_trait" || nodeType == "argument_type") return 7;
  if (nodeType == "use_interface") return 3;
  if (nodeType == "extends") return 8;
  if (nodeType.empty()) return 0;
  switch (text::asciiUpper(nodeType.front())) {
    case 'A': return 0;
    case 'C': return 1;
    case 'E': return 2;
    case 'I': return 3;
    case 'M': return 4;
    case 'P': return 5;
    case 'R': return 6;
    case 'T': return 7;
    case 'F': return 9;
    default: return 0;
  }
}

}  // namespace qm::browse
