/*
 * Carries one validation from loading to a sorted list of findings. The execute method checks the
 * definition, loads the needed tables, runs the structure and code validators, and then walks the
 * shared result table twice more, once to mark ignored results and once to compare files on disk.
 * The validators write into that table, the later passes edit its rows, and findings copies them
 * out for the reports. Progress goes out through the events, and one stop flag is handed to both
 * validators and the file check.
 */
#include "validation/validation_run.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "project/app_project.h"
#include "rules/data_set_validation_result.h"
#include "rules/data_set_validation_rule.h"
#include "rules/php_code_validator.h"
#include "store/code_data_loader.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "structure/data_set_node_def.h"
#include "structure/node_def_structure_validator.h"
#include "structure/node_structure_validator.h"
#include "support/dataset_state.h"
#include "support/file_helper.h"
#include "support/text.h"

namespace qm::validation {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Restores the view state of the snapshot tables however the run ends.
class TableLock {
 public:
  explicit TableLock(store::CodeDbData& codeData) : codeData_(codeData) { codeData_.disableControls(); }
  ~TableLock() { codeData_.enableControls(); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  store::CodeDbData& codeData_;
};

// Tables the run read with only some columns are marked not loaded when it ends, so the next
// reader of the container reads them whole instead of seeing the left-out columns empty.
class PartialTablesReset {
 public:
  explicit PartialTablesReset(store::CodeDbData& codeData) : codeData_(codeData) {}
  // Runs on a normal end and on an exception alike. Both flags are cleared together: isLoaded
  // makes the next reader load the table again, and hasColumnsLeftOut must not outlive the partial
  // contents it describes.
  ~PartialTablesReset() {
    for (const std::string& name : codeData_.dataSetNames()) {
      store::DataSetBase& dataSet = codeData_.getDataSet(name);
      if (!dataSet.hasColumnsLeftOut) continue;
      dataSet.isLoaded = false;
      dataSet.hasColumnsLeftOut = false;
    }
  }
  PartialTablesReset(const PartialTablesReset&) = delete;
  PartialTablesReset& operator=(const PartialTablesReset&) = delete;

 private:
  store::CodeDbData& codeData_;
};

}  // namespace

ValidationRun::ValidationRun(store::CodeDbData& codeData, project::AppProject& project,
                             rules::DataSetValidationResult& results)
    : codeData_(codeData), project_(project), results_(results) {}

std::vector<store::DataSetColumns> ValidationRun::requiredColumns(const ValidationRunOptions& options) {
  // The structure validation reads the node tree and the dependencies the unit check follows
  // whole; the code checks name the columns they read.
  std::set<std::string> whole;
  if (options.validateStructure) whole.insert({"DataSetNode", "DataSetDpc", "DataSetFile"});
  std::map<std::string, std::vector<std::string>> columns;
  if (options.validateCode) {
    // This validator is built just to ask which columns its checks read; validateCode creates
    // another one for the actual work.
    rules::PHPCodeValidator validator(codeData_, project_.dataSetValidationRule(), results_);
    for (auto& table : validator.requiredColumns()) columns[table.dataSetName] = std::move(table.columns);
  }
  std::vector<store::DataSetColumns> tables;
  // Walking the container's own names gives the schema order and drops tables that neither
  // validation needs. A table in the whole set wins over a column list: with both validations on,
  // DataSetNode is read whole even if the code checks name just some of its columns.
  for (const std::string& name : codeData_.dataSetNames()) {
    if (whole.count(name)) {
      // An empty column list stands for the whole table.
      tables.push_back({name, {}});
      continue;
    }
    auto it = columns.find(name);
    if (it != columns.end()) tables.push_back({name, it->second});
  }
  return tables;
}

std::vector<std::string> ValidationRun::requiredDataSets(const ValidationRunOptions& options) {
  std::vector<std::string> names;
  for (const auto& table : requiredColumns(options)) names.push_back(table.dataSetName);
  return names;
}

ValidationOutcome ValidationRun::execute(const ValidationRunOptions& options, const std::atomic<bool>& stop) {
  ValidationOutcome outcome;
  // A code-only run does not depend on the structure definition.
  if (options.validateStructure) outcome.definitionErrors = checkDefinition();
  if (!outcome.definitionErrors.empty()) {
    outcome.status = ValidationStatus::DefinitionErrors;
    return outcome;
  }

  // The order of these two guards matters: locals are destroyed in reverse, so the partial tables
  // are reset while the controls are still disabled, and the controls come back last.
  TableLock lock(codeData_);
  PartialTablesReset partialTables(codeData_);
  results_.setFiltered(false);
  // Rows of an earlier run must go before the validators add theirs, or the two would mix.
  results_.emptyDataSet();

  auto loadStart = Clock::now();
  std::vector<store::DataSetColumns> tables = requiredColumns(options);
  store::CodeDataLoader loader(codeData_);
  loader.connectionCount = options.loadConnections;
  // Each callback is wired up only if the front end supplied one, since calling an empty
  // std::function throws std::bad_function_call.
  if (events.onPhaseStart) loader.onStart = [this](int count) { events.onPhaseStart("Load", count); };
  if (events.onPhaseProgress) loader.onProgress = [this](int nr, const std::string&) { events.onPhaseProgress(nr); };
  loader.executeColumns(tables);
  outcome.loadSeconds = secondsSince(loadStart);

  auto validateStart = Clock::now();
  bool stopped = false;
  if (options.validateStructure) {
    validateStructure(stop);
    // The structure validator reports no stop through a return value here, so the flag itself is
    // read to decide whether code validation may start.
    stopped = stop.load();
  }
  if (options.validateCode && !stopped) validateCode(stop, stopped);
  outcome.validateSeconds = secondsSince(validateStart);

  // Applied after a stop as well, so the results found so far still carry their ignore marks.
  applyIgnoreList(project_.dataSetIgnore(), results_);
  auto fileCheckStart = Clock::now();
  // After an earlier stop this check is skipped, and isSnapshotOutOfSync then keeps its default of
  // false, which says nothing about the files.
  if (!stopped) outcome.isSnapshotOutOfSync = checkFiles(codeData_, project_.dir(), results_, events, stop);
  outcome.fileCheckSeconds = secondsSince(fileCheckStart);
  // The second test catches a stop raised during the file check, which the local variable does not
  // record.
  if (stopped || stop.load()) outcome.status = ValidationStatus::Stopped;
  return outcome;
}

std::vector<DefinitionError> ValidationRun::checkDefinition() {
  structure::NodeDefStructureValidator validator(project_.dataSetNodeDef(), project_.dataSetNodeParam());
  std::vector<DefinitionError> errors;
  // A true result means no errors, so the empty list returned here lets execute go on.
  if (validator.execute()) return errors;
  for (const auto& e : validator.errors()) errors.push_back({e.path, e.msg});
  return errors;
}

void ValidationRun::validateStructure(const std::atomic<bool>& stop) {
  structure::DataSetNodeValue nodeValues;
  structure::NodeStructureValidator validator(codeData_, codeData_.dataSetNode(), project_.dataSetNodeDef(),
                                              project_.dataSetNodeParam(), nodeValues, codeData_.dataSetDpc(),
                                              results_);
  validator.setStopFlag(&stop);
  if (events.onPhaseStart) validator.onStartEvent = [this](int max) { events.onPhaseStart("Structure", max); };
  if (events.onPhaseProgress) validator.onProgressEvent = events.onPhaseProgress;
  if (events.onProcessStart)
    validator.onStartProcessEvent = [this](int max, const std::string& name) { events.onProcessStart(name, max); };
  if (events.onProcessProgress) validator.onProcessProgressEvent = events.onProcessProgress;
  validator.execute();
}

void ValidationRun::validateCode(const std::atomic<bool>& stop, bool& stopped) {
  rules::PHPCodeValidator validator(codeData_, project_.dataSetValidationRule(), results_);
  validator.setStopFlag(&stop);
  if (events.onPhaseStart) validator.onStart = [this](int count) { events.onPhaseStart("Code", count); };
  // Set without a condition because it feeds two events, each tested inside. A front end that
  // listens to just one of them still gets its calls.
  validator.onStartValidation = [this](const std::string& group, const std::string& rule, int nr, int records) {
    if (events.onPhaseProgress) events.onPhaseProgress(nr);
    if (events.onRuleStart) events.onRuleStart(group, rule, nr, records);
  };
  if (events.onRuleProgress) validator.onProgressValidation = events.onRuleProgress;
  validator.execute();
  // Overwrites the caller's flag with the validator's own account of whether it ended early.
  stopped = validator.isStopped();
}

// Collects the ignore entries into a set of file, group and rule, then looks up each result's
// triple in it. All three must match exactly, and duplicate entries collapse into one. A result
// that was already marked is marked and counted again.
int ValidationRun::applyIgnoreList(rules::DataSetIgnore& ignore, rules::DataSetValidationResult& results) {
  using Key = std::tuple<std::string, std::string, std::string>;
  std::set<Key> entries;
  {
    const int file = ignore.fieldIndex("file_name");
    const int group = ignore.fieldIndex("group_name");
    const int rule = ignore.fieldIndex("rule_name");
    // Row ids can have gaps, so each id below the limit is tested before it is read.
    for (RowId row = 0; row < ignore.rowLimit(); ++row)
      if (ignore.rowExists(row))
        entries.emplace(ignore.textAt(row, file), ignore.textAt(row, group), ignore.textAt(row, rule));
  }
  if (entries.empty()) return 0;
  // The walk below moves the cursor and needs the filter off to reach every result, so the table's
  // state is saved here and put back at the end.
  KxDataSetState state = KxDataSetHelper::getState(results);
  results.setFiltered(false);
  // These fields are fetched once and read the row the cursor is on, so they follow each call of
  // next.
  Field file = results.fieldByName("file_name");
  Field group = results.fieldByName("group_name");
  Field rule = results.fieldByName("rule_name");
  Field ignored = results.fieldByName("is_ignored");
  int marked = 0;
  for (results.first(); !results.eof(); results.next()) {
    if (!entries.count({file.asString(), group.asString(), rule.asString()})) continue;
    results.edit();
    ignored.setAsBoolean(true);
    results.post();
    ++marked;
  }
  KxDataSetHelper::setState(results, state);
  return marked;
}

// Compares the files and folders behind the results with the disk and writes a status to rows that
// no longer match. Lookups are cached, files by id and folders by path, so ten results in one file
// cost one hash. A stop ends the walk early; the return value then covers just the rows visited.
bool ValidationRun::checkFiles(store::CodeDbData& codeData, const std::string& root,
                               rules::DataSetValidationResult& results, const ValidationEvents& events,
                               const std::atomic<bool>& stop) {
  KxDataSetState state = KxDataSetHelper::getState(results);
  results.setFiltered(false);
  if (events.onPhaseStart) events.onPhaseStart("Files", results.recordCount());
  Field fileId = results.fieldByName("file_id");
  Field fileName = results.fieldByName("file_name");
  Field fileStatus = results.fieldByName("file_status");
  Field nodeType = results.fieldByName("node_type");
  // Each file is read once, however many results it has.
  std::unordered_map<std::int64_t, std::string> statusById;
  std::unordered_map<std::string, std::string> statusByDir;
  bool outOfSync = false;
  int position = 0;
  // Relaxed order is enough because the flag is only polled and no other data is read on the
  // strength of it.
  for (results.first(); !results.eof() && !stop.load(std::memory_order_relaxed); results.next()) {
    if (events.onPhaseProgress) events.onPhaseProgress(++position);
    std::string status;
    if (nodeType.asString() == "dir") {
      std::string dir = fileName.asString();
      auto it = statusByDir.find(dir);
      if (it == statusByDir.end()) {
        std::error_code ec;
        // With the error_code overload a failed lookup does not throw; it yields false and counts
        // as "not found".
        it = statusByDir.emplace(dir, std::filesystem::is_directory(root + dir, ec) ? "ok" : "not found").first;
      }
      status = it->second;
    } else {
      std::int64_t id = fileId.asInteger();
      // Progress was already reported for this row, so skipped rows still move the bar towards
      // recordCount.
      if (id <= 0) continue;  // a structure result without a file
      auto it = statusById.find(id);
      if (it == statusById.end()) {
        // The parts are joined as they are, so the separator has to come from root or from the
        // stored name.
        std::string path = root + codeData.getFileName(id);
        std::error_code ec;
        std::string found = "not found";
        // The file is hashed only if it exists as a regular file. The stored hash is lowercased
        // first, so its letter case cannot make a file look changed.
        if (std::filesystem::is_regular_file(path, ec))
          found = KxFileHelper::md5File(path) == text::toLowerAscii(codeData.getFileMd5(id)) ? "ok" : "changed";
        it = statusById.emplace(id, found).first;
      }
      status = it->second;
    }
    // Matching rows are not written. Their status stays as it was, and findings reads an empty
    // status as "ok".
    if (status == "ok") continue;
    outOfSync = true;
    results.edit();
    fileStatus.setAsString(status);
    results.post();
  }
  // Also reached when a stop broke off the loop, so the table's state is restored either way.
  KxDataSetHelper::setState(results, state);
  return outOfSync;
}

// Copies rows by id instead of moving the cursor, so a view on the table keeps its place. Column
// positions are looked up once, before the loop.
std::vector<ValidationFinding> ValidationRun::findings(rules::DataSetValidationResult& results) {
  const int fileId = results.fieldIndex("file_id");
  const int fileName = results.fieldIndex("file_name");
  const int fileStatus = results.fieldIndex("file_status");
  const int group = results.fieldIndex("group_name");
  const int rule = results.fieldIndex("rule_name");
  const int msg = results.fieldIndex("msg");
  const int line = results.fieldIndex("line_nr");
  const int column = results.fieldIndex("char_nr");
  const int ignored = results.fieldIndex("is_ignored");
  const int nodeType = results.fieldIndex("node_type");
  std::vector<ValidationFinding> list;
  for (RowId row = 0; row < results.rowLimit(); ++row) {
    if (!results.rowExists(row)) continue;
    ValidationFinding f;
    f.fileId = results.integerAt(row, fileId);
    f.fileName = results.textAt(row, fileName);
    f.fileStatus = results.textAt(row, fileStatus);
    if (f.fileStatus.empty()) f.fileStatus = "ok";
    f.groupName = results.textAt(row, group);
    f.ruleName = results.textAt(row, rule);
    f.msg = results.textAt(row, msg);
    f.lineNr = static_cast<int>(results.integerAt(row, line));
    f.charNr = static_cast<int>(results.integerAt(row, column));
    f.isIgnored = results.booleanAt(row, ignored);
    f.nodeType = results.textAt(row, nodeType);
    list.push_back(std::move(f));
  }
  // The grouping in the reports relies on this order, since it compares just neighbouring file
  // names.
  sortFindings(list);
  return list;
}

}  // namespace qm::validation
