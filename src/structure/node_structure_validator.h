#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace qm::store {
class CodeDbData;
class DataSetBase;
class DataSetNode;
}  // namespace qm::store

namespace qm::rules {
class DataSetValidationResult;
}

namespace qm::structure {

class DataSetNodeDef;
class DataSetNodeParam;
class DataSetNodeValue;

// Checks the project node tree against the node structure definition, level by level: each
// node must match a child definition of what its parent matched (name pattern, parameter
// lengths, attributes of types and members), every required child definition must be
// present, and nothing inside a unit directory may be used from outside it. Findings go to
// the result table in the set "structure" and onto the node tree (file_def_id, is_valid,
// is_unit, is_validated, __rulename, __error_msg, __node_def_path; a placeholder node for
// each missing required node). A run first removes the marks, placeholders and "structure"
// results of the last (other results in the table stay) and empties the found-values table.
//
// The definition is read once at the start, so a node always finds the definition its parent
// matched; should it not ("Parent def node not found for node: " + name), the run throws
// std::runtime_error after writing the marks and results made so far.
class NodeStructureValidator {
 public:
  NodeStructureValidator(store::CodeDbData& codeData, store::DataSetNode& nodes, DataSetNodeDef& nodeDef,
                         DataSetNodeParam& nodeParam, DataSetNodeValue& nodeValue, store::DataSetBase& dpc,
                         rules::DataSetValidationResult& results);

  std::function<void(int max)> onStartEvent;
  std::function<void(int position)> onProgressEvent;
  std::function<void(int max, const std::string& processName)> onStartProcessEvent;
  std::function<void(int position)> onProcessProgressEvent;

  // Polled per node; a set flag ends the run early (marks made so far are kept).
  void setStopFlag(const std::atomic<bool>* stopFlag) { stopFlag_ = stopFlag; }
  bool isStopped() const { return stopped_; }

  // Runs the node check, the required-node check and the unit check. The result carries
  // no information beyond isStopped().
  bool execute();

 private:
  class Run;
  void removeStructureResults();

  store::CodeDbData& codeData_;
  store::DataSetNode& nodes_;
  DataSetNodeDef& nodeDef_;
  DataSetNodeParam& nodeParam_;
  DataSetNodeValue& nodeValue_;
  store::DataSetBase& dpc_;
  rules::DataSetValidationResult& results_;
  const std::atomic<bool>* stopFlag_ = nullptr;
  bool stopped_ = false;
};

}  // namespace qm::structure
