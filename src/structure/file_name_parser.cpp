/*
 * Checks the brackets in a name pattern and collects the text between them. FileNameParser runs
 * ParamParser twice over the whole name, first for square and then for curly brackets, so the
 * square bracket fault is the one reported when both kinds are faulty. Params already collected
 * stay in the result when the curly pass fails.
 */
#include "structure/file_name_parser.h"

namespace qm::structure {

namespace {

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

ParamParserResult ParamParser::execute(std::string_view s, char openChar, char closeChar) {
  ParamParserResult result;
  const std::string open(1, openChar);
  int charNr = 0;
  int opened = 0, closed = 0;
  bool isOpen = false;
  for (char c : s) {
    // Positions count characters, not the bytes of a UTF-8 sequence.
    if (!isUtf8Continuation(c)) ++charNr;
    if (c == openChar) {
      // Stored at each opening bracket so that an unclosed one can be reported after the loop:
      // "a[b" gives 2. Success resets it to 0.
      result.errorCharNr = charNr;
      if (isOpen) {
        result.errorMsg = "Vorige " + open + " is nog niet gesloten";
        return result;
      }
      isOpen = true;
      ++opened;
    } else if (c == closeChar) {
      if (!isOpen) {
        result.errorCharNr = charNr;
        result.errorMsg = "Er is geen " + open + " actief";
        return result;
      }
      isOpen = false;
      ++closed;
    }
  }
  if (closed < opened) {
    result.errorMsg = "Vorige " + open + " is nog niet gesloten";
    return result;
  }
  result.errorCharNr = 0;
  // The first pass has shown that opening and closing brackets alternate, so each pair can be cut
  // out directly; "[]" yields an empty text.
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == openChar) start = i + 1;
    if (s[i] == closeChar && start != std::string_view::npos) {
      result.params.emplace_back(s.substr(start, i - start));
      start = std::string_view::npos;
    }
  }
  return result;
}

FileNameParserResult FileNameParser::execute(std::string_view s) {
  FileNameParserResult result;
  ParamParserResult params = ParamParser::execute(s, '[', ']');
  if (!params.ok()) {
    result.errorCharNr = params.errorCharNr;
    result.errorMsg = std::move(params.errorMsg);
    return result;
  }
  result.params = std::move(params.params);
  ParamParserResult values = ParamParser::execute(s, '{', '}');
  if (!values.ok()) {
    result.errorCharNr = values.errorCharNr;
    result.errorMsg = std::move(values.errorMsg);
    return result;
  }
  result.values = std::move(values.params);
  return result;
}

}  // namespace qm::structure
