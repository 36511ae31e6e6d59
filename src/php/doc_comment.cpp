/*
 * Reads a doc comment line by line, trimming each, and fills a DocComment with the description and
 * the tags. The parser decides where the description ends and passes each tag's text to addTag,
 * which cuts it into words.
 */
#include "php/doc_comment.h"

#include "support/text.h"

namespace qm::php {

void DocComment::addTag(std::string name, std::string_view value) {
  DocCommentTag tag;
  tag.name = std::move(name);
  std::vector<std::string> words;
  // Splitting at single spaces yields empty pieces for leading or repeated spaces; they are
  // dropped. " int  $a the first value" becomes "int", "$a" and "the first value".
  for (std::string& piece : text::split(value, ' ')) {
    if (!piece.empty()) words.push_back(std::move(piece));
  }
  for (size_t i = 0; i < words.size() && i < 2; ++i) tag.values.push_back(words[i]);
  if (words.size() > 2) {
    tag.values.push_back(text::join(std::vector<std::string>(words.begin() + 2, words.end()), " "));
  }
  tags_.push_back(std::move(tag));
}

// The pointers go into the tags_ vector, so a later addTag may invalidate them.
std::vector<const DocCommentTag*> DocComment::getTagsByName(std::string_view name) const {
  std::vector<const DocCommentTag*> result;
  for (const DocCommentTag& tag : tags_) {
    if (tag.name == name) result.push_back(&tag);
  }
  return result;
}

const DocCommentTag* DocComment::getFirstTagByName(std::string_view name) const {
  for (const DocCommentTag& tag : tags_) {
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

bool DocCommentParser::execute(std::string_view str, DocComment& docComment) const {
  bool insideBlock = false;
  bool descriptionActive = false;
  for (std::string_view rawLine : text::splitLines(str)) {
    const std::string_view line = text::trim(rawLine);
    if (line.empty()) continue;
    if (line == "/**") {
      insideBlock = true;
      descriptionActive = true;
      continue;
    }
    if (line == "*/") return true;
    if (!insideBlock) continue;
    if (line.front() != '*') return false;
    const std::string_view rest = text::trim(line.substr(1));
    if (!rest.empty() && rest.front() == '@') {
      descriptionActive = false;
      const std::string_view tagText = text::trim(rest.substr(1));
      const size_t space = tagText.find(' ');
      // A tag without a space after its name is not stored, yet it has already ended the
      // description.
      if (space != std::string_view::npos) {
        docComment.addTag(std::string(tagText.substr(0, space)), tagText.substr(space));
      }
      continue;
    }
    if (!descriptionActive) continue;
    // The first bare star line ends the description for good; later plain text is skipped.
    if (rest.empty()) {
      descriptionActive = false;
      continue;
    }
    if (!docComment.description.empty()) docComment.description += "\r\n";
    docComment.description += rest;
  }
  return true;
}

}  // namespace qm::php
