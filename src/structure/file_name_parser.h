#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm::structure {

// The bracket pairs of one kind in a name. On a fault `errorCharNr` is the 1-based
// character position of the offending bracket and `errorMsg` says what is wrong.
struct ParamParserResult {
  int errorCharNr = 0;
  std::string errorMsg;
  std::vector<std::string> params;  // text between each pair, in order of appearance

  bool ok() const { return errorMsg.empty(); }
};

// Splits a name at one kind of bracket: pairs may not nest and every opening bracket must
// be closed.
class ParamParser {
 public:
  static ParamParserResult execute(std::string_view s, char openChar, char closeChar);
};

// A node name pattern split into its parameters ("[name]") and value groups ("{name}").
struct FileNameParserResult {
  int errorCharNr = 0;
  std::string errorMsg;
  std::vector<std::string> params;
  std::vector<std::string> values;

  bool ok() const { return errorMsg.empty(); }
};

class FileNameParser {
 public:
  static FileNameParserResult execute(std::string_view s);
};

}  // namespace qm::structure
