#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "validation/validation_finding.h"

namespace qm::store {
class CodeDbData;
struct DataSetColumns;
}
namespace qm::project {
class AppProject;
}
namespace qm::rules {
class DataSetIgnore;
class DataSetValidationResult;
}

namespace qm::validation {

// What a run validates.
struct ValidationRunOptions {
  bool validateStructure = true;
  bool validateCode = true;
  // Connections (and threads) that read the snapshot tables at once before the checks.
  int loadConnections = 1;
};

// Progress of a run, as plain callbacks (a front end may leave any of them empty).
struct ValidationEvents {
  // A phase begins: "Load", "Structure", "Code" or "Files", with the number of steps.
  std::function<void(const std::string& phase, int max)> onPhaseStart;
  std::function<void(int position)> onPhaseProgress;
  // Code validation: one table walk of a check begins (record count 0 when the rule is off).
  std::function<void(const std::string& groupName, const std::string& ruleName, int ruleNumber, int recordCount)>
      onRuleStart;
  std::function<void(int rowNr)> onRuleProgress;
  // Structure validation: one of its processes begins, then advances.
  std::function<void(const std::string& process, int max)> onProcessStart;
  std::function<void(int position)> onProcessProgress;
};

// A node of the structure definition that the definition check marked.
struct DefinitionError {
  std::string path;  // the node's path from the root ("/root/src/[name].php")
  std::string message;
};

enum class ValidationStatus {
  Completed,
  DefinitionErrors,  // "The node config contains errors": nothing was validated
  Stopped,           // the stop flag was set; the results are those found so far
};

struct ValidationOutcome {
  ValidationStatus status = ValidationStatus::Completed;
  std::vector<DefinitionError> definitionErrors;
  // Some result points at a file or folder that changed or is gone since the import.
  bool isSnapshotOutOfSync = false;
  // Wall time of the loading of the snapshot tables, of structure and code validation
  // together, and of the file-change check.
  double loadSeconds = 0;
  double validateSeconds = 0;
  double fileCheckSeconds = 0;
};

// One validation of a loaded snapshot, the same for every front end: the definition check,
// structure validation, code validation, the ignore list applied and the file-change check,
// all into one result table. While it runs it alone uses the snapshot tables, the project's
// tables and the result table; the stop flag is polled per row.
class ValidationRun {
 public:
  ValidationRun(store::CodeDbData& codeData, project::AppProject& project, rules::DataSetValidationResult& results);

  ValidationEvents events;

  ValidationOutcome execute(const ValidationRunOptions& options, const std::atomic<bool>& stop);

  // The snapshot tables the run reads for these options, in schema order, each with the
  // columns it needs (none: the whole table). The run loads just these before the checks.
  std::vector<store::DataSetColumns> requiredColumns(const ValidationRunOptions& options);
  std::vector<std::string> requiredDataSets(const ValidationRunOptions& options);

  // Marks every result whose file name, set and rule equal an ignore entry. Returns the
  // number of results marked.
  static int applyIgnoreList(rules::DataSetIgnore& ignore, rules::DataSetValidationResult& results);
  // Sets file_status to "changed" (MD5 differs from the snapshot's) or "not found" for each
  // result whose file or folder below `root` no longer matches; results without a file are
  // skipped. True when any was marked.
  static bool checkFiles(store::CodeDbData& codeData, const std::string& root, rules::DataSetValidationResult& results,
                         const ValidationEvents& events, const std::atomic<bool>& stop);
  // The result table's rows in report order.
  static std::vector<ValidationFinding> findings(rules::DataSetValidationResult& results);

 private:
  std::vector<DefinitionError> checkDefinition();
  void validateStructure(const std::atomic<bool>& stop);
  void validateCode(const std::atomic<bool>& stop, bool& stopped);

  store::CodeDbData& codeData_;
  project::AppProject& project_;
  rules::DataSetValidationResult& results_;
};

}  // namespace qm::validation
