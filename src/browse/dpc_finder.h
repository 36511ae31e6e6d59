#pragma once

#include <string>

#include "support/mem_table.h"

namespace qm::store {
class CodeDbData;
}

namespace qm::browse {

struct DpcFinderResult {
  int dpcCount = 0;       // direct dependencies
  int scopeDpcCount = 0;  // all, transitively
};

// Everything a code object depends on, transitively, from the snapshot's dependency table.
// Each depended-on object enters the result once per dependency kind, so cycles end.
class DpcFinder {
 public:
  // `result` gets the fields object_type, object_namespace, object_name, dpc_path, dpc_type,
  // dpc_level, file_id, line_nr, char_nr (defined on first use).
  DpcFinder(store::CodeDbData& codeData, MemTable& result);

  // objectType is the code letter ("C", "I", "T", "E"). With onlyExtendsAndUses only
  // "extend class" (E) and "use trait" (U) dependencies are followed.
  DpcFinderResult execute(const std::string& objectType, const std::string& objectNameSpace,
                          const std::string& objectName, bool onlyExtendsAndUses);

  static void defineFields(MemTable& table);

 private:
  store::CodeDbData& codeData_;
  MemTable& result_;
};

}  // namespace qm::browse
