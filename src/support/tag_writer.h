#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// Attribute pairs written in order as ` key="value"`.
using TagAttributes = std::vector<std::pair<std::string, std::string>>;

// Parses the "key=value&key2=value2" form: a piece without "=" is a key with an empty
// value, a piece with more than one "=" is dropped. Such a text cannot carry "&" or "=" in
// a value; build TagAttributes directly for arbitrary values.
TagAttributes attributesFromText(std::string_view text);

// Escapes an attribute value so the block reader gives it back intact: "&" as "&amp;",
// "\"" as "&quot;", "<" as "&lt;", ">" as "&gt;". Other text stays byte for byte.
std::string encodeAttributeValue(std::string_view value);

// The growing text a tag document writes to.
class KxTagDocumentBuffer {
 public:
  void add(std::string_view line, bool useLineBreak);
  const std::string& toString() const { return buffer_; }

 private:
  std::string buffer_;
};

// An indented tag writer: two spaces per open tag before a prefixed line, lines ended by
// CR LF. Attribute values are escaped with encodeAttributeValue.
class KxTagDocument {
 public:
  explicit KxTagDocument(KxTagDocumentBuffer& buffer) : buffer_(buffer) {}

  // The open-tag count goes up first, so the first prefixed tag is indented by two spaces.
  void openTag(std::string_view name, const TagAttributes& attributes = {}, bool useLineBreak = true,
               bool usePrefix = true);
  // Always ends with a line break; the comment, when given, follows as " <!-- c -->".
  void closeTag(std::string_view name, std::string_view comment = {}, bool usePrefix = true);
  // "<name attrs />"; line break and prefix both follow `useLineBreak`.
  void inlineTag(std::string_view name, const TagAttributes& attributes = {}, bool useLineBreak = true);
  // A line one level deeper than the enclosing tag, always with a line break.
  void text(std::string_view text, bool useLineBreak = true, bool usePrefix = true);

  int openTagCount() const { return openTagCount_; }

 private:
  void writeLine(std::string_view line, bool useLineBreak, bool usePrefix);
  static std::string formatAttributes(const TagAttributes& attributes);

  KxTagDocumentBuffer& buffer_;
  int openTagCount_ = 0;
};

}  // namespace qm
