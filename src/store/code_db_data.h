#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/dataset_state.h"
#include "support/mem_table.h"

namespace qm::db {
class DataBase;
}

namespace qm::store {

class DataSetNode;

// How a dataset gets its rows: AllData reads the whole table on first use and filters in
// memory; OnRequest sends each filter to the store until the whole table was read once.
enum class DataSetLoadType { AllData, OnRequest };

// The in-memory twin of one snapshot table.
class DataSetBase : public MemTable {
 public:
  explicit DataSetBase(std::string dataSetName,
                       DataSetLoadType loadType = DataSetLoadType::OnRequest);

  // True once the whole table has been read into memory.
  bool isLoaded = false;
  // True when the rows were read with only some of the columns (the others read "" / 0);
  // reading the table whole again clears it.
  bool hasColumnsLeftOut = false;
  DataSetLoadType loadType;

  // The SQL table name derived from the dataset name ("DataSetNameSpace" is name_space).
  std::string getTableName() const;
};

// Failures of the container: an unknown dataset name, unbalanced lock and release.
class CodeDbDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the container needs of the open project.
struct SnapshotProjectInfo {
  std::string dataBaseName;
  // Every file extension of the project, without dot ("php", "inc" ...).
  std::vector<std::string> fileExtensions{"php"};
  // The running program's version; a snapshot written by another version is not valid.
  std::string programVersion;
};

// The in-memory side of a snapshot: one dataset per snapshot table, created empty and
// filled from the store whole or per filter. Every analysis and screen reads the snapshot
// through it.
class CodeDbData {
 public:
  CodeDbData(db::DataBase& dataBase, SnapshotProjectInfo project);
  ~CodeDbData();
  CodeDbData(const CodeDbData&) = delete;
  CodeDbData& operator=(const CodeDbData&) = delete;

  db::DataBase& dataBase() { return dataBase_; }
  const SnapshotProjectInfo& project() const { return project_; }
  void setProject(SnapshotProjectInfo project) { project_ = std::move(project); }

  // The dataset of that name, open; with loadDirect the whole table is read unless it
  // already was. An unknown name throws "DataSet \"name\" not found".
  DataSetBase& getDataSet(std::string_view dataSetName, bool loadDirect = false);
  // Dataset names in schema order.
  const std::vector<std::string>& dataSetNames() const { return names_; }
  const std::vector<FieldDef>& getFieldDefs(std::string_view dataSetName);
  static std::string getTableName(std::string_view dataSetName);

  // Reads the whole table into the dataset (rows in id order) and marks it loaded.
  void loadWholeTable(DataSetBase& dataSet);
  // The same through another connection to this snapshot, so that several threads can each
  // fill tables of their own at once.
  void loadWholeTable(DataSetBase& dataSet, db::DataBase& from);
  // Reads every row but only these columns (the others read "" / 0), marks the table loaded
  // and hasColumnsLeftOut, so a later getDataSet(name, true) reads it whole. For a run that
  // owns the container and knows the columns it reads.
  void loadColumns(DataSetBase& dataSet, const std::vector<std::string>& columnNames);
  void loadColumns(DataSetBase& dataSet, const std::vector<std::string>& columnNames, db::DataBase& from);

  // Filters in memory once the table is loaded; an OnRequest dataset that is not loaded
  // reads only the matching rows from the store. A leading "and " is dropped.
  void filter(DataSetBase& dataSet, std::string_view filterText);
  // "a = 'x' and b = 'y'" (quotes doubled), then filter.
  void filterByFieldValues(DataSetBase& dataSet, const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& values);
  // Makes the index on these fields current, adding it (named "a__b") when missing.
  void setIndex(DataSetBase& dataSet, const std::vector<std::string>& fieldNames);

  // `name` and `md5` of the file row with that id, "" when there is none. The file
  // dataset's position, filter and order stay as they were.
  std::string getFileName(std::int64_t fileId);
  std::string getFileMd5(std::int64_t fileId);

  // Whether the loaded rows of a type table hold that namespace and name (exact), or id.
  bool classExists(std::string_view nameSpace, std::string_view name);
  bool enumExists(std::string_view nameSpace, std::string_view name);
  bool interfaceExists(std::string_view nameSpace, std::string_view name);
  bool traitExists(std::string_view nameSpace, std::string_view name);
  bool classExists(std::int64_t id);
  bool enumExists(std::int64_t id);
  bool interfaceExists(std::int64_t id);
  bool traitExists(std::int64_t id);
  bool fileExists(std::int64_t id);

  // Table locks: the view state of every dataset is saved and display updates suspended
  // until enableControls.
  void disableControls();
  void enableControls();
  // Throws "State is not nil" when a state is already saved for the dataset.
  void lockState(DataSetBase& dataSet);
  // Throws "State not found" when none is saved. A dataset holding a partial query result
  // is emptied.
  void releaseState(DataSetBase& dataSet);

  // Empties every dataset and marks them not loaded.
  void clear();
  // The project's database exists in the store.
  bool hasDatabase();
  // The snapshot is complete and was written by this program version. A missing database
  // is created (and is not valid).
  bool hasValidDatabase();

  bool isCompletedImport = false;
  bool isDisabled() const { return isDisabled_; }
  // The last load found every table it was asked for.
  bool isValid = false;

  DataSetBase& dataSetDir() { return getDataSet("DataSetDir"); }
  DataSetBase& dataSetFile() { return getDataSet("DataSetFile"); }
  DataSetBase& dataSetFileError() { return getDataSet("DataSetFileError"); }
  DataSetBase& dataSetDpc() { return getDataSet("DataSetDpc"); }
  // The node tree, with its tree operations.
  DataSetNode& dataSetNode();
  DataSetBase& dataSetProject() { return getDataSet("DataSetProject"); }
  DataSetBase& dataSetSummary() { return getDataSet("DataSetSummary"); }
  DataSetBase& dataSetClass() { return getDataSet("DataSetClass"); }
  DataSetBase& dataSetFunction() { return getDataSet("DataSetFunction"); }
  DataSetBase& dataSetMethod() { return getDataSet("DataSetMethod"); }
  DataSetBase& dataSetProperty() { return getDataSet("DataSetProperty"); }
  DataSetBase& dataSetEnum() { return getDataSet("DataSetEnum"); }
  DataSetBase& dataSetInterface() { return getDataSet("DataSetInterface"); }
  DataSetBase& dataSetInterfaceImplement() { return getDataSet("DataSetInterfaceImplement"); }
  DataSetBase& dataSetTrait() { return getDataSet("DataSetTrait"); }
  DataSetBase& dataSetTraitUse() { return getDataSet("DataSetTraitUse"); }
  DataSetBase& dataSetArgument() { return getDataSet("DataSetArgument"); }
  DataSetBase& dataSetArgumentType() { return getDataSet("DataSetArgumentType"); }
  DataSetBase& dataSetConst() { return getDataSet("DataSetConst"); }

 private:
  // The keys of one type table's loaded rows, rebuilt when its rows change.
  struct RowsVersion {
    std::uint64_t loads = 0;
    RowId rowLimit = 0;
    int liveRows = 0;
    bool operator==(const RowsVersion&) const = default;
  };
  struct KeyCache {
    bool built = false;
    RowsVersion version;
    std::unordered_set<std::string> names;  // namespace + '\0' + name
    std::unordered_map<std::int64_t, RowId> rowsById;
  };

  DataSetBase* findDataSet(std::string_view dataSetName);
  void ensureOpen(DataSetBase& dataSet);
  std::string fileField(std::int64_t fileId, std::string_view fieldName);
  const KeyCache& keysOf(std::string_view dataSetName);
  RowsVersion rowsVersion(const DataSetBase& dataSet) const;

  db::DataBase& dataBase_;
  SnapshotProjectInfo project_;
  std::vector<std::string> names_;
  std::map<std::string, std::unique_ptr<DataSetBase>, std::less<>> dataSets_;
  std::map<std::string, std::vector<FieldDef>, std::less<>> fieldDefs_;
  std::map<std::string, KxDataSetState, std::less<>> states_;
  std::map<std::string, KeyCache, std::less<>> keyCaches_;
  std::map<const DataSetBase*, std::uint64_t> loadCounts_;
  bool isDisabled_ = false;
};

}  // namespace qm::store
