#pragma once

#include <string>
#include <string_view>
#include <vector>

// Doc comments ("/** ... */") split into a description and tags such as "@param int $a".
namespace qm::php {

// One tag: its name without the at sign, and 1 to 3 values: the first word, the second word,
// and the remaining words joined by single spaces.
struct DocCommentTag {
  std::string name;
  std::vector<std::string> values;
};

// A parsed doc comment: the description lines joined with CR LF, and the tags in order.
class DocComment {
 public:
  void addTag(std::string name, std::string_view value);
  // Tags named exactly `name` (case-sensitive), in order; they stay owned by the comment.
  std::vector<const DocCommentTag*> getTagsByName(std::string_view name) const;
  const DocCommentTag* getFirstTagByName(std::string_view name) const;
  const std::vector<DocCommentTag>& tags() const { return tags_; }

  std::string description;

 private:
  std::vector<DocCommentTag> tags_;
};

// Reads the text of a doc comment token into a DocComment.
class DocCommentParser {
 public:
  // False when a line inside the comment does not begin with "*"; what was read before that
  // line stays in `docComment`.
  bool execute(std::string_view str, DocComment& docComment) const;
};

}  // namespace qm::php
