#pragma once

#include <cstdint>
#include <string_view>

#include "store/code_db_data.h"

namespace qm::rules {

// The results of one validation run, written by the code validator and the node structure
// validator alike; held in memory only. Columns in order: id I, file_id I, file_name S255,
// file_exists B, file_status S9, dir_name S255, name S255, error_msg S255, group_name S255,
// rule_name S255, msg S255, node_data M, line_nr I, char_nr I, is_ignored B, node_id I,
// node_def_id I, node_type S14. Indexes "group_name", "group_name__rule_name" (current
// after creation) and "file_name__group_name__rule_name__line_nr__char_nr".
class DataSetValidationResult : public store::DataSetBase {
 public:
  DataSetValidationResult();

  // Appends and posts one result with file_exists false, file_status "ok" and is_ignored
  // false.
  void add(std::string_view groupName, std::string_view ruleName, std::string_view nodeData,
           std::int64_t charNr, std::int64_t lineNr, std::string_view msg,
           std::string_view fileName, std::int64_t fileId);

 private:
  struct Fields {
    int fileId, fileName, fileExists, fileStatus, groupName, ruleName, msg, nodeData, lineNr,
        charNr, isIgnored;
  };
  Fields fields_{};
};

}  // namespace qm::rules
