/*
 * Cuts blocks and attribute values out of XML-like text by plain searching. Markers are looked up
 * in a case-folded copy and the original is sliced at the same positions, which works because
 * ASCII folding keeps every byte in place. Block cutting consumes its input: each cut deletes the
 * text up to the block's end, so getBlocksByTagname works on a private copy that its successive
 * searches share. Content and attribute lookups then work on the blocks.
 */
#include "support/markup_block_reader.h"

#include "support/text.h"

namespace qm::markup {

namespace {

// Both arguments must already be folded to the same case. The zero-based find result is shifted by
// one so that 0 can mean absent; an empty needle also counts as absent.
int findFrom(std::string_view lowerHaystack, std::string_view lowerNeedle) {
  if (lowerNeedle.empty()) return 0;
  const size_t p = lowerHaystack.find(lowerNeedle);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool isNameChar(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// Name of the attribute whose value opens at zero-based `quote`: back over anything up to
// an "=", then the letters and underscores right before it.
std::string attributeNameBefore(const std::string& lowerTag, size_t quote) {
  // For <a id="x" the quote is at index 6 and "=" at 5, so the name is cut from 3 to 5: "id".
  // Blanks after "=" are skipped, but a blank, digit or "-" before it ends the name, so data-id
  // reads as "id".
  size_t i = quote;
  while (i > 0 && lowerTag[i - 1] != '=') --i;
  if (i == 0) return {};
  size_t end = i - 1;  // index of "="
  size_t begin = end;
  while (begin > 0 && isNameChar(lowerTag[begin - 1])) --begin;
  return lowerTag.substr(begin, end - begin);
}

}  // namespace

int strPos(std::string_view haystack, std::string_view needle) {
  return findFrom(text::toUpperAscii(haystack), text::toUpperAscii(needle));
}

int strRPos(std::string_view haystack, char ch) {
  const std::string reversed = strRev(text::toUpperAscii(haystack));
  const size_t p = reversed.find(text::asciiUpper(ch));
  if (p == std::string::npos) return 0;
  // The first hit in the reversed text is the last in the original. For '<' in "a<b<c" the
  // reversed hit is at index 1, and 5 - 1 gives one-based position 4.
  return static_cast<int>(haystack.size()) - static_cast<int>(p);
}

std::string strRev(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

std::string substr(std::string_view s, int start, int length) {
  // Raising the start does not shorten the length: start -1 with length 2 on "abc" gives "ab".
  if (start < 1) start = 1;
  if (length <= 0 || static_cast<size_t>(start) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(length)));
}

void stringArrayAddArray(StringArray& target, const StringArray& source) {
  target.insert(target.end(), source.begin(), source.end());
}

bool find1x1Combination(std::string_view s, std::string_view startStr, std::string_view endStr,
                        int& startPos, int& endPos) {
  const std::string lower = text::toLowerAscii(s);
  const std::string lowerStart = text::toLowerAscii(startStr);
  const std::string lowerEnd = text::toLowerAscii(endStr);
  startPos = findFrom(lower, lowerStart);
  if (startPos == 0) return false;
  // Zero-based index just behind the start marker, so the end marker cannot overlap it.
  const size_t skip = static_cast<size_t>(startPos) + lowerStart.size() - 1;
  const int b = findFrom(std::string_view(lower).substr(skip), lowerEnd);
  // b counts from skip, hence the correction by 2. For "<a>x</a>" startPos is 1, skip 3 and b 2,
  // so endPos is 2 + 3 + 1 + 4 - 2 = 8. When b is 0 the value has no meaning.
  endPos = b + static_cast<int>(lowerStart.size()) + startPos + static_cast<int>(lowerEnd.size()) - 2;
  return b > 0;
}

std::string isolate1x1Combination(std::string& s, std::string_view startStr, std::string_view endStr) {
  int startPos = 0;
  int endPos = 0;
  if (!find1x1Combination(s, startStr, endStr, startPos, endPos)) return {};
  std::string block = substr(s, startPos, endPos - startPos + 1);
  // endPos is one-based, so it is also the number of characters to drop, including any text before
  // the block.
  s.erase(0, static_cast<size_t>(endPos));
  return block;
}

StringArray isolate1x1Combinations(std::string& s, std::string_view startStr, std::string_view endStr) {
  StringArray blocks;
  for (;;) {
    std::string block = isolate1x1Combination(s, startStr, endStr);
    if (block.empty()) return blocks;
    blocks.push_back(std::move(block));
  }
}

StringArray getBlocksByTagname(std::string_view xml, std::string_view tagname) {
  std::string rest(xml);
  const std::string tag(tagname);
  const std::string closing = "</" + tag + ">";
  StringArray result;
  // A cut also drops what stood before it: in <a>1</a><a x="2"></a> this first search takes the
  // second element and the first is lost to the next search.
  stringArrayAddArray(result, isolate1x1Combinations(rest, "<" + tag + " ", closing));
  stringArrayAddArray(result, isolate1x1Combinations(rest, "<" + tag + ">", closing));
  stringArrayAddArray(result, isolate1x1Combinations(rest, "<" + tag + "\r\n", closing));
  if (result.empty()) stringArrayAddArray(result, isolate1x1Combinations(rest, "<" + tag, "/>"));
  return result;
}

std::string getFirstBlockByTagname(std::string_view xml, std::string_view tagname) {
  StringArray blocks = getBlocksByTagname(xml, tagname);
  return blocks.empty() ? std::string() : std::move(blocks.front());
}

std::string getContent(std::string_view xml, std::string_view tagname, std::string_view defaultValue,
                       bool trimFlag) {
  if (!tagname.empty()) {
    const StringArray blocks = getBlocksByTagname(xml, tagname);
    if (blocks.empty()) return std::string(text::trim(defaultValue));
    return std::string(text::trim(getContent(blocks.front(), {}, defaultValue, trimFlag)));
  }
  const int p = strPos(xml, ">");
  if (p == 0) return std::string(defaultValue);
  int q = strRPos(xml, '<');
  if (q == 0) q = static_cast<int>(xml.size());
  // For "<a>xy</a>" p is 3 and q is 6, giving two characters from position 4. In a self-closing
  // block q lies before p, so the length is negative and substr returns an empty string.
  return std::string(text::trim(substr(xml, p + 1, q - p - 1)));
}

std::string getContent(std::string_view xml, std::string_view tagname, bool trimFlag) {
  return getContent(xml, tagname, {}, trimFlag);
}

std::string getAttributeValue(std::string_view tagXml, std::string_view attributeName) {
  const std::string wanted = text::toLowerAscii(attributeName);
  const std::string lowerTag = text::toLowerAscii(tagXml);
  bool inValue = false;
  size_t open = 0;
  std::string collected;
  for (size_t i = 0; i < tagXml.size(); ++i) {
    const char c = tagXml[i];
    if (c != '"') {
      collected.push_back(c);
      continue;
    }
    // Double quotes alternately open and close a value. Clearing at the opening quote discards the
    // text between values, so collected holds just the value when the closing quote arrives.
    if (!inValue) {
      inValue = true;
      open = i;
      collected.clear();
      continue;
    }
    inValue = false;
    if (attributeNameBefore(lowerTag, open) == wanted) return collected;
  }
  // An absent attribute, an empty one and a value without its closing quote all give the same
  // empty result.
  return {};
}

std::string decodeAttributeValue(std::string_view value) {
  if (value.find('&') == std::string_view::npos) return std::string(value);
  std::string s = text::replaceAll(value, "&quot;", "\"");
  s = text::replaceAll(s, "&lt;", "<");
  s = text::replaceAll(s, "&gt;", ">");
  // The ampersand comes last so that decoding happens once: "&amp;lt;" becomes "&lt;" and not "<".
  return text::replaceAll(s, "&amp;", "&");
}

std::string getDecodedAttributeValue(std::string_view tagXml, std::string_view attributeName) {
  return decodeAttributeValue(getAttributeValue(tagXml, attributeName));
}

}  // namespace qm::markup
