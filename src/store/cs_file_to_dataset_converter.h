#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "php/code_structure.h"
#include "php/doc_comment.h"
#include "store/code_totals.h"

namespace qm::db {
class ActiveRecordRepository;
}

namespace qm::store {

// Turns the code structure of one parsed file into snapshot rows: the file, its namespace
// and usage, constants, types with their properties, methods and functions with their
// metrics, and every statement row below them.
//
// One converter serves one import run and is driven by one writer thread, file by file in
// discovery order. It holds everything that must come out as in a sequential run: the
// namespace and variable dictionaries (ids in the repository's records). The input of
// `execute` is self-contained, so files can be parsed in parallel beforehand.
//
// Texts of the model are Windows-1252 bytes; they are cut and counted in those characters
// and converted to UTF-8 when written. The file name is file-system text (UTF-8; bytes that
// are not valid UTF-8 are read as Windows-1252).
class CSFileToDatasetConverter {
 public:
  explicit CSFileToDatasetConverter(db::ActiveRecordRepository& repository);
  ~CSFileToDatasetConverter();
  CSFileToDatasetConverter(const CSFileToDatasetConverter&) = delete;
  CSFileToDatasetConverter& operator=(const CSFileToDatasetConverter&) = delete;

  // Writes all rows of one file that parsed without error.
  void execute(const php::CSFile& file);

  // An update run continues the dictionaries from the stored `name_space` and `var` rows
  // (names as stored, UTF-8).
  void rememberNameSpace(const std::string& name, int32_t id);
  void rememberVar(const std::string& name, int32_t id);

  // Shared operations, also used for directory rows and by the rules.
  // Name-case code of a name: "U", "P", "L", "S", "C" or "A".
  static std::string getNameCase(std::string_view itemName);
  static int32_t getNameWordCount(std::string_view itemName, std::string_view nameCase);
  // The text before the last backslash ("" without one) and the text after it.
  static std::string getNameSpace(std::string_view value);
  static std::string getName(std::string_view value);
  static bool isScalar(std::string_view value);
  static bool isAnonymousType(std::string_view value);
  static bool isDebugStatement(std::string_view value);
  // logicTokenCount / tokenCount with one decimal, the tenths rounded half to even; 0 for
  // a token count of 0.
  static double getStructureLogicFactor(int32_t tokenCount, int32_t logicTokenCount);
  // The code between two positions of a text, its lines joined without line breaks.
  static std::string getCode(const std::vector<std::string_view>& lines, int32_t firstLineNr,
                             int32_t firstCharNr, int32_t lastLineNr, int32_t lastCharNr);
  static int32_t getControlFlowStatementConditionCount(const php::CSScope& scope);
  static int32_t getVarCount(const php::CSScope& scope);
  // Number of "|"-separated parts of a type text; 0 for an empty one.
  static int32_t getTypeCount(std::string_view type);

 private:
  class FileRun;
  struct Builders;

  std::unique_ptr<Builders> builders_;
  php::DocCommentParser docCommentParser_;
  std::unordered_map<std::string, int32_t> nameSpaces_;  // UTF-8 namespace -> name_space id
  // Looked up by a view, so a name that needs no conversion needs no copy either.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> vars_;  // UTF-8 variable name -> var id
};

}  // namespace qm::store
