/*
 * Builds indented markup line by line. The tag methods assemble a line, with formatAttributes
 * escaping the values, and writeLine puts the indent in front and appends the result to a buffer
 * held by reference, which must outlive the document. The open-tag count is the shared state
 * behind the indent, so each openTag needs its closeTag for later lines to line up.
 */
#include "support/tag_writer.h"

#include "support/text.h"

namespace qm {

TagAttributes attributesFromText(std::string_view text) {
  TagAttributes attributes;
  // split gives one empty piece for an empty text, which would become an attribute with an empty
  // key.
  if (text.empty()) return attributes;
  for (const std::string& piece : text::split(text, '&')) {
    const std::vector<std::string> parts = text::split(piece, '=');
    if (parts.size() == 1) attributes.emplace_back(parts[0], std::string());
    if (parts.size() == 2) attributes.emplace_back(parts[0], parts[1]);
  }
  return attributes;
}

std::string encodeAttributeValue(std::string_view value) {
  if (value.find_first_of("&\"<>") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size() + 16);
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

void KxTagDocumentBuffer::add(std::string_view line, bool useLineBreak) {
  buffer_ += line;
  if (useLineBreak) buffer_ += "\r\n";
}

void KxTagDocument::writeLine(std::string_view line, bool useLineBreak, bool usePrefix) {
  // Testing for a positive count also keeps a negative one, left by surplus closeTag calls, from
  // turning into a huge size_t.
  if (usePrefix && openTagCount_ > 0) {
    buffer_.add(std::string(static_cast<size_t>(openTagCount_) * 2, ' '), false);
  }
  buffer_.add(line, useLineBreak);
}

std::string KxTagDocument::formatAttributes(const TagAttributes& attributes) {
  std::string out;
  for (const auto& [key, value] : attributes) {
    out += ' ';
    out += key;
    out += "=\"";
    out += encodeAttributeValue(value);
    out += '"';
  }
  return out;
}

void KxTagDocument::openTag(std::string_view name, const TagAttributes& attributes, bool useLineBreak,
                            bool usePrefix) {
  ++openTagCount_;
  writeLine("<" + std::string(name) + formatAttributes(attributes) + ">", useLineBreak, usePrefix);
}

void KxTagDocument::closeTag(std::string_view name, std::string_view comment, bool usePrefix) {
  std::string line = "</" + std::string(name) + ">";
  if (!comment.empty()) line += " <!-- " + std::string(comment) + " -->";
  writeLine(line, true, usePrefix);
  // Lowered only after the line is written, so a closing tag gets the indent of its opening tag.
  --openTagCount_;
}

void KxTagDocument::inlineTag(std::string_view name, const TagAttributes& attributes, bool useLineBreak) {
  writeLine("<" + std::string(name) + formatAttributes(attributes) + " />", useLineBreak, useLineBreak);
}

void KxTagDocument::text(std::string_view text, bool /*useLineBreak*/, bool usePrefix) {
  // Raised for this line alone: inside one open tag the count goes from 1 to 2, an indent of four
  // spaces.
  ++openTagCount_;
  writeLine(text, true, usePrefix);
  --openTagCount_;
}

}  // namespace qm
