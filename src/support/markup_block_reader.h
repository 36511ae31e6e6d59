#pragma once

#include <string>
#include <string_view>
#include <vector>

// The block reader of the program's own XML-like files (project.xml, coderules.xml,
// ignore.xml, structure.xml). It is deliberately not an XML parser: it cuts a text into
// blocks by tag name with case-insensitive marker searches, and the file readers depend on
// its exact behaviour (see the notes on getBlocksByTagname). Positions are one-based byte
// positions, 0 meaning "not found"; case folding is ASCII only.
namespace qm::markup {

using StringArray = std::vector<std::string>;

// Position of the first `needle` in `haystack`, ignoring case; 0 when absent.
int strPos(std::string_view haystack, std::string_view needle);
// Position of the last `ch` in `haystack`, ignoring case; 0 when absent.
int strRPos(std::string_view haystack, char ch);
std::string strRev(std::string_view s);
// The `length` characters from one-based `start`, clipped to the string.
std::string substr(std::string_view s, int start, int length);

// Appends every element of `source` to `target`.
void stringArrayAddArray(StringArray& target, const StringArray& source);

// Finds the first `startStr` and the first `endStr` after it (ignoring case). On success
// `startPos` is the position of the start marker and `endPos` that of the last character
// of the end marker.
bool find1x1Combination(std::string_view s, std::string_view startStr, std::string_view endStr,
                        int& startPos, int& endPos);
// Cuts out the first block from `startStr` to the end of the next `endStr` (markers
// included, letter case kept) and deletes everything up to the block's end from `s`.
// Empty, with `s` unchanged, when there is no such block.
std::string isolate1x1Combination(std::string& s, std::string_view startStr, std::string_view endStr);
// Repeats the cut until it yields nothing; `s` keeps what followed the last block.
StringArray isolate1x1Combinations(std::string& s, std::string_view startStr, std::string_view endStr);

// All blocks of element `tagname`. Four cuts run in this order over one shrinking copy:
// "<tag " ... "</tag>", "<tag>" ... "</tag>", "<tag\r\n" ... "</tag>", and only when
// nothing was found yet, "<tag" ... "/>". So a file must write all elements of one name in
// one form, elements of one name must not nest, and the self-closing search for "node" also
// matches "<nodes".
StringArray getBlocksByTagname(std::string_view xml, std::string_view tagname);
std::string getFirstBlockByTagname(std::string_view xml, std::string_view tagname);

// The inner text of the first `tagname` block (between its first ">" and last "<"),
// trimmed of blanks and control characters; `defaultValue` (trimmed) when there is no such
// block. With an empty tag name `xml` itself is the block; a block without ">" gives
// `defaultValue` untrimmed. `trimFlag` is accepted for the callers' sake and has no effect.
// No entities are decoded.
std::string getContent(std::string_view xml, std::string_view tagname, std::string_view defaultValue,
                       bool trimFlag);
std::string getContent(std::string_view xml, std::string_view tagname, bool trimFlag = true);

// The raw value of the first quoted attribute value whose name equals `attributeName`
// (ASCII case-insensitive). A name is found only when it is made of letters and "_" and
// directly followed by "=". The whole text is searched, children included.
std::string getAttributeValue(std::string_view tagXml, std::string_view attributeName);

// Undoes the tag writer's attribute escaping: "&quot;", "&lt;", "&gt;" and, last, "&amp;".
std::string decodeAttributeValue(std::string_view value);
// getAttributeValue followed by decodeAttributeValue.
std::string getDecodedAttributeValue(std::string_view tagXml, std::string_view attributeName);

}  // namespace qm::markup
