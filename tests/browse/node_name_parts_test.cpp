/*
 * Checks how a node name is cut into plain text and bracketed groups, and which image index
 * belongs to a node type. The name tests compare a compact rendering of the parts, so one string
 * shows both the cuts and the kind of each part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/node_name_parts.h"

namespace qm::browse {
namespace {

// Groups appear in angle brackets and plain parts in round ones.
std::string shown(std::string_view name) {
  std::string out;
  for (const NodeNamePart& p : splitNodeName(name)) out += (p.isGroup ? "<" : "(") + p.text + (p.isGroup ? ">" : ")");
  return out;
}

TEST(NodeNamePartsTest, NamesAreCutAtGroups) {
  EXPECT_EQ(shown("Controller[name].php"), "(Controller)<[name]>(.php)");
  EXPECT_EQ(shown("  {module}/{name}Test  "), "<{module}>(/)<{name}>(Test)");
  EXPECT_EQ(shown("[a][b]"), "<[a]><[b]>");
  // A bracket that is never closed makes the whole rest a group.
  EXPECT_EQ(shown("open[end"), "(open)<[end>");
  EXPECT_EQ(shown("plain"), "(plain)");
  EXPECT_EQ(shown(""), "");
}

TEST(NodeNamePartsTest, ImagesByNodeType) {
  EXPECT_EQ(dirFileImageIndex("dir"), 0);
  EXPECT_EQ(dirFileImageIndex("doc"), 1);
  EXPECT_EQ(dirFileImageIndex("class"), -1);
  // Several types share an image, for example const and class both use 1.
  const std::pair<const char*, int> cases[] = {
      {"argument", 0}, {"class", 1},     {"enum", 2},          {"interface", 3},
      {"method", 4},   {"property", 5},  {"result_type", 6},   {"trait", 7},
      {"function", 9}, {"const", 1},     {"use_trait", 7},     {"argument_type", 7},
      {"use_interface", 3}, {"extends", 8}, {"namespace", 0},
  };
  for (const auto& [type, index] : cases) EXPECT_EQ(nodeTypeImageIndex(type), index) << type;
}

}  // namespace
}  // namespace qm::browse
