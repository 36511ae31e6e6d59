#pragma once

#include <string>

#include "support/mem_table.h"

namespace qm::store {
class CodeDbData;
}

namespace qm::browse {

// The places in the snapshot that use a class: classes extending it (usage "E"), object
// creations (usage "O") and arguments typed with it (usage "A").
class WhereUsedDataSetBuilder {
 public:
  explicit WhereUsedDataSetBuilder(store::CodeDbData& codeData) : codeData_(codeData) {}

  // Empties `result` (defining its fields object_type, object_namespace, object_name,
  // usage_type, file_id, line_nr, char_nr, is_vendor on first use) and fills it. Only
  // classes ("C") are looked up; for any other type the table stays empty.
  void execute(const std::string& objectType, const std::string& objectNameSpace,
               const std::string& objectName, MemTable& result);

  static void defineFields(MemTable& table);

 private:
  store::CodeDbData& codeData_;
};

}  // namespace qm::browse
