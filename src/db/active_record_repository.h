#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "db/active_record.h"

namespace qm::db {

class DataBase;

// The snapshot tables that rows are written to, in the repository's order.
inline constexpr std::array<std::string_view, 35> kActiveRecordTables{
    "dir",
    "file",
    "file_error",
    "name_space",
    "name_space_usage",
    "property",
    "comment",
    "method",
    "class",
    "const",
    "interface_implement",
    "trait",
    "trait_use",
    "argument",
    "argument_type",
    "interface",
    "interface_extend",
    "doc_comment_param",
    "var",
    "var_usage",
    "ternary_operator",
    "string",
    "enum",
    "if_condition",
    "object_create",
    "return_statement",
    "method_call",
    "function_call",
    "error_handling",
    "loop_condition",
    "function",
    "dpc",
    "summary",
    "validation_result",
    "project",
};

// One active record per snapshot table, each posting through DataBase::save. Every
// repository hands out ids on its own; setCurrIds continues after the stored rows.
class ActiveRecordRepository {
 public:
  explicit ActiveRecordRepository(DataBase& dataBase);
  ~ActiveRecordRepository();
  ActiveRecordRepository(const ActiveRecordRepository&) = delete;
  ActiveRecordRepository& operator=(const ActiveRecordRepository&) = delete;

  // Sets every record's current id to the highest stored id of its table, except for
  // `dpc`, `summary`, `validation_result` and `project`.
  void setCurrIds();
  // Writes the rows still buffered by the connection.
  void flush();

  // The record of a table name; nullptr for a table outside the list.
  ActiveRecord* findRecord(std::string_view tableName);

  ActiveRecord& activeRecordDir() { return *records_[0]; }
  ActiveRecord& activeRecordFile() { return *records_[1]; }
  ActiveRecord& activeRecordFileError() { return *records_[2]; }
  ActiveRecord& activeRecordNameSpace() { return *records_[3]; }
  ActiveRecord& activeRecordNameSpaceUsage() { return *records_[4]; }
  ActiveRecord& activeRecordProperty() { return *records_[5]; }
  ActiveRecord& activeRecordComment() { return *records_[6]; }
  ActiveRecord& activeRecordMethod() { return *records_[7]; }
  ActiveRecord& activeRecordClass() { return *records_[8]; }
  ActiveRecord& activeRecordConst() { return *records_[9]; }
  ActiveRecord& activeRecordInterfaceImplement() { return *records_[10]; }
  ActiveRecord& activeRecordTrait() { return *records_[11]; }
  ActiveRecord& activeRecordTraitUse() { return *records_[12]; }
  ActiveRecord& activeRecordArgument() { return *records_[13]; }
  ActiveRecord& activeRecordArgumentType() { return *records_[14]; }
  ActiveRecord& activeRecordInterface() { return *records_[15]; }
  ActiveRecord& activeRecordInterfaceExtend() { return *records_[16]; }
  ActiveRecord& activeRecordDocCommentParam() { return *records_[17]; }
  ActiveRecord& activeRecordVar() { return *records_[18]; }
  ActiveRecord& activeRecordVarUsage() { return *records_[19]; }
  ActiveRecord& activeRecordTernaryOperator() { return *records_[20]; }
  ActiveRecord& activeRecordString() { return *records_[21]; }
  ActiveRecord& activeRecordEnum() { return *records_[22]; }
  ActiveRecord& activeRecordIfCondition() { return *records_[23]; }
  ActiveRecord& activeRecordObjectCreate() { return *records_[24]; }
  ActiveRecord& activeRecordReturnStatement() { return *records_[25]; }
  ActiveRecord& activeRecordMethodCall() { return *records_[26]; }
  ActiveRecord& activeRecordFunctionCall() { return *records_[27]; }
  ActiveRecord& activeRecordErrorHandling() { return *records_[28]; }
  ActiveRecord& activeRecordLoopCondition() { return *records_[29]; }
  ActiveRecord& activeRecordFunction() { return *records_[30]; }
  ActiveRecord& activeRecordDpc() { return *records_[31]; }
  ActiveRecord& activeRecordSummary() { return *records_[32]; }
  ActiveRecord& activeRecordValidationResult() { return *records_[33]; }
  ActiveRecord& activeRecordProject() { return *records_[34]; }

 private:
  DataBase& dataBase_;
  std::vector<std::unique_ptr<ActiveRecord>> records_;
};

}  // namespace qm::db
