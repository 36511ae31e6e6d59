#pragma once

#include <cstdint>
#include <string>

#include "support/mem_table.h"

namespace qm::store {
class CodeDbData;
}

namespace qm::browse {

// Where the current row of a snapshot table points into the code.
struct CodeLocation {
  std::string fileName;  // as stored ("/src/a.php")
  std::string md5;       // stored MD5 of the file, "" when unknown
  int lineNr = 0;
  int charNr = 0;
  std::string message;   // shown above the code, "" for none
};

// The file, line and message of a table's current row, chosen by the table's name: file and
// file error rows name their file (line 1), node rows their code file, validation results
// their file with the rule's text and message, any other row the file of its file_id.
CodeLocation locateCurrentRow(store::CodeDbData& codeData, MemTable& table,
                              const std::string& dataSetName);

}  // namespace qm::browse
