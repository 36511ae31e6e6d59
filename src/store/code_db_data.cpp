/*
 * Keeps one in-memory dataset for each table of the snapshot schema and fills it from the database
 * when it is needed. filter either narrows rows already in memory or puts the condition into the
 * query, depending on whether the dataset is marked as loaded. The exists and file lookups go
 * through key caches, which keysOf rebuilds when the load count or the row counts have changed.
 * disableControls and enableControls form a pair that saves and restores the view state of all
 * datasets.
 */
#include "store/code_db_data.h"

#include <algorithm>

#include "db/data_base.h"
#include "store/data_set_node.h"
#include "store/snapshot_schema.h"
#include "support/text.h"

namespace qm::store {

namespace {

// Tables read whole on first use; the others are read per filter.
constexpr std::string_view kAllDataSets[] = {
    "DataSetDir",       "DataSetFile",     "DataSetFileError", "DataSetDpc",
    "DataSetNode",      "DataSetProject",  "DataSetSummary",   "DataSetClass",
    "DataSetFunction",  "DataSetMethod",   "DataSetProperty",  "DataSetEnum",
    "DataSetInterface", "DataSetInterfaceImplement",           "DataSetTrait",
    "DataSetTraitUse",  "DataSetArgument", "DataSetArgumentType", "DataSetConst",
};

DataSetLoadType loadTypeOf(std::string_view dataSetName) {
  for (std::string_view n : kAllDataSets)
    if (n == dataSetName) return DataSetLoadType::AllData;
  // A dataset not named in the list is read per filter, so a new table that should be read whole
  // must be added there.
  return DataSetLoadType::OnRequest;
}

std::string withoutLeadingAnd(std::string_view filterText) {
  std::string_view t = text::trim(filterText);
  // Lets a caller build a condition by appending a part with "and" each time: " and a=1 and b=2"
  // becomes "a=1 and b=2". Only the first "and" is cut.
  if (text::startsWithIgnoreCase(t, "and ")) t = text::trimLeft(t.substr(4));
  return std::string(t);
}

}  // namespace

DataSetBase::DataSetBase(std::string dataSetName, DataSetLoadType loadType)
    : MemTable(std::move(dataSetName)), loadType(loadType) {}

std::string DataSetBase::getTableName() const { return tableNameOf(name()); }

CodeDbData::CodeDbData(db::DataBase& dataBase, SnapshotProjectInfo project)
    : dataBase_(dataBase), project_(std::move(project)) {
  for (const TableDef& table : snapshotTables()) {
    names_.push_back(table.dataSetName);
    fieldDefs_[table.dataSetName] = table.columns;
    std::unique_ptr<DataSetBase> dataSet;
    if (table.dataSetName == "DataSetNode") {
      // Created with its columns by its own class.
      dataSet = std::make_unique<DataSetNode>();
      dataSet->loadType = loadTypeOf(table.dataSetName);
    } else {
      dataSet = std::make_unique<DataSetBase>(table.dataSetName, loadTypeOf(table.dataSetName));
      dataSet->setFieldDefs(table.columns);
    }
    // Counted from the start, so that loads of different tables on several threads only
    // look their counters up.
    loadCounts_[dataSet.get()] = 0;
    dataSets_[table.dataSetName] = std::move(dataSet);
  }
}

CodeDbData::~CodeDbData() = default;

DataSetBase* CodeDbData::findDataSet(std::string_view dataSetName) {
  auto it = dataSets_.find(dataSetName);
  return it == dataSets_.end() ? nullptr : it->second.get();
}

void CodeDbData::ensureOpen(DataSetBase& dataSet) {
  // A dataset that is already open keeps its rows; creating it again is left out on purpose of
  // speed and content alike.
  if (dataSet.active()) return;
  if (dataSet.fieldCount() == 0) dataSet.setFieldDefs(getFieldDefs(dataSet.name()));
  dataSet.createDataSet();
}

DataSetBase& CodeDbData::getDataSet(std::string_view dataSetName, bool loadDirect) {
  DataSetBase* dataSet = findDataSet(dataSetName);
  if (!dataSet) throw CodeDbDataError("DataSet \"" + std::string(dataSetName) + "\" not found");
  ensureOpen(*dataSet);
  // A dataset read with only some of its columns does not satisfy loadDirect and is read again
  // whole, so the caller can rely on every column.
  if (loadDirect && (!dataSet->isLoaded || dataSet->hasColumnsLeftOut)) loadWholeTable(*dataSet);
  return *dataSet;
}

DataSetNode& CodeDbData::dataSetNode() {
  // The cast holds because the constructor creates a DataSetNode under this name.
  return static_cast<DataSetNode&>(getDataSet("DataSetNode"));
}

const std::vector<FieldDef>& CodeDbData::getFieldDefs(std::string_view dataSetName) {
  auto it = fieldDefs_.find(dataSetName);
  if (it == fieldDefs_.end())
    throw CodeDbDataError("DataSet \"" + std::string(dataSetName) + "\" not found");
  return it->second;
}

std::string CodeDbData::getTableName(std::string_view dataSetName) {
  return tableNameOf(dataSetName);
}

void CodeDbData::loadWholeTable(DataSetBase& dataSet) { loadWholeTable(dataSet, dataBase_); }

void CodeDbData::loadWholeTable(DataSetBase& dataSet, db::DataBase& from) {
  ensureOpen(dataSet);
  // Raised before the read, so keys cached from the old rows count as outdated even when the read
  // throws halfway.
  ++loadCounts_[&dataSet];
  dataSet.isLoaded = from.loadDataSet(dataSet, dataSet.getTableName(), {}, "*", "id");
  dataSet.hasColumnsLeftOut = false;
}

void CodeDbData::loadColumns(DataSetBase& dataSet, const std::vector<std::string>& columnNames) {
  loadColumns(dataSet, columnNames, dataBase_);
}

void CodeDbData::loadColumns(DataSetBase& dataSet, const std::vector<std::string>& columnNames,
                             db::DataBase& from) {
  ensureOpen(dataSet);
  std::string fields;
  for (const std::string& column : columnNames) {
    // An unknown column throws before the query is sent, so the dataset still has its previous
    // rows.
    if (!dataSet.hasField(column)) throw CodeDbDataError("Field \"" + column + "\" not found");
    if (!fields.empty()) fields += ", ";
    fields += from.quoteIdentifier(column);
  }
  if (fields.empty()) fields = "*";
  ++loadCounts_[&dataSet];
  dataSet.isLoaded = from.loadDataSet(dataSet, dataSet.getTableName(), {}, fields, "id");
  // With 3 columns named for a table of 8 the flag is set, and a later getDataSet with loadDirect
  // reads the table whole.
  dataSet.hasColumnsLeftOut = static_cast<int>(columnNames.size()) < dataSet.fieldCount();
}

void CodeDbData::filter(DataSetBase& dataSet, std::string_view filterText) {
  std::string f = withoutLeadingAnd(filterText);
  ensureOpen(dataSet);
  if (dataSet.loadType == DataSetLoadType::AllData && !dataSet.isLoaded) loadWholeTable(dataSet);
  // The loaded mark decides here, not the load type: a loaded dataset of either kind is filtered
  // in memory. Otherwise the condition goes into the query, and the result of that read sets the
  // mark for the next call.
  if (dataSet.isLoaded) {
    dataSet.setFilter(f);
    // An empty condition switches filtering off, so all rows show.
    dataSet.setFiltered(!f.empty());
  } else {
    // The rows read are the filter's result; no filter in memory on top of them.
    dataSet.setFiltered(false);
    ++loadCounts_[&dataSet];
    dataSet.isLoaded = dataBase_.loadDataSet(dataSet, dataSet.getTableName(), f, "*", "id");
  }
  dataSet.first();
}

void CodeDbData::filterByFieldValues(DataSetBase& dataSet,
                                     const std::vector<std::string>& fieldNames,
                                     const std::vector<std::string>& values) {
  filter(dataSet, KxDataSetHelper::fieldValuesFilter(fieldNames, values));
}

void CodeDbData::setIndex(DataSetBase& dataSet, const std::vector<std::string>& fieldNames) {
  std::string name = text::join(fieldNames, "__");
  // The fields "file_id" and "name" give an index called "file_id__name" over "file_id;name". It
  // is created at the first request and reused after that.
  if (!dataSet.hasIndex(name)) dataSet.addIndex(name, text::join(fieldNames, ";"));
  dataSet.setIndexName(name);
}

std::string CodeDbData::fileField(std::int64_t fileId, std::string_view fieldName) {
  // Read from the stored rows, so the dataset's view (position, filter, order) is untouched.
  DataSetBase& files = getDataSet("DataSetFile", true);
  const KeyCache& keys = keysOf("DataSetFile");
  auto it = keys.rowsById.find(fileId);
  // An unknown id gives an empty string, which a caller cannot tell from an empty field.
  if (it == keys.rowsById.end()) return {};
  return files.stringAt(it->second, files.fieldIndex(fieldName));
}

std::string CodeDbData::getFileName(std::int64_t fileId) { return fileField(fileId, "name"); }
std::string CodeDbData::getFileMd5(std::int64_t fileId) { return fileField(fileId, "md5"); }

CodeDbData::RowsVersion CodeDbData::rowsVersion(const DataSetBase& dataSet) const {
  auto it = loadCounts_.find(&dataSet);
  // The load count reveals a new read of the table, the two row counts reveal rows added or
  // removed without one.
  return {it == loadCounts_.end() ? 0 : it->second, dataSet.rowLimit(), dataSet.totalRowCount()};
}

const CodeDbData::KeyCache& CodeDbData::keysOf(std::string_view dataSetName) {
  // This opens the dataset but does not load it, so the keys cover just the rows it holds now. A
  // table must be loaded before the exists methods can find its rows; fileField sees to that with
  // loadDirect.
  DataSetBase& dataSet = getDataSet(dataSetName);
  KeyCache& cache = keyCaches_[std::string(dataSetName)];
  RowsVersion version = rowsVersion(dataSet);
  if (cache.built && cache.version == version) return cache;
  cache = KeyCache{};
  int idField = dataSet.fieldIndex("id");
  int nameSpaceField = dataSet.fieldIndex("namespace");
  int nameField = dataSet.fieldIndex("name");
  // Goes over the stored rows and not the view, so an active filter hides no keys. Row numbers
  // without an existing row are passed over.
  for (RowId row = 0; row < dataSet.rowLimit(); ++row) {
    if (!dataSet.rowExists(row)) continue;
    // emplace keeps the first row when an id occurs twice.
    if (idField >= 0) cache.rowsById.emplace(dataSet.integerAt(row, idField), row);
    if (nameSpaceField >= 0 && nameField >= 0) {
      std::string key(dataSet.textAt(row, nameSpaceField));
      // The zero byte keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
      // give the same key.
      key += '\0';
      key += dataSet.textAt(row, nameField);
      cache.names.insert(std::move(key));
    }
  }
  cache.built = true;
  cache.version = version;
  return cache;
}

namespace {
// Must build exactly the key that keysOf stores, separator included, or the name lookups would
// find nothing.
std::string typeKey(std::string_view nameSpace, std::string_view name) {
  std::string key(nameSpace);
  key += '\0';
  key += name;
  return key;
}
}  // namespace

bool CodeDbData::classExists(std::string_view nameSpace, std::string_view name) {
  return keysOf("DataSetClass").names.count(typeKey(nameSpace, name)) > 0;
}
bool CodeDbData::enumExists(std::string_view nameSpace, std::string_view name) {
  return keysOf("DataSetEnum").names.count(typeKey(nameSpace, name)) > 0;
}
bool CodeDbData::interfaceExists(std::string_view nameSpace, std::string_view name) {
  return keysOf("DataSetInterface").names.count(typeKey(nameSpace, name)) > 0;
}
bool CodeDbData::traitExists(std::string_view nameSpace, std::string_view name) {
  return keysOf("DataSetTrait").names.count(typeKey(nameSpace, name)) > 0;
}
bool CodeDbData::classExists(std::int64_t id) { return keysOf("DataSetClass").rowsById.count(id) > 0; }
bool CodeDbData::enumExists(std::int64_t id) { return keysOf("DataSetEnum").rowsById.count(id) > 0; }
bool CodeDbData::interfaceExists(std::int64_t id) {
  return keysOf("DataSetInterface").rowsById.count(id) > 0;
}
bool CodeDbData::traitExists(std::int64_t id) { return keysOf("DataSetTrait").rowsById.count(id) > 0; }
bool CodeDbData::fileExists(std::int64_t id) { return keysOf("DataSetFile").rowsById.count(id) > 0; }

void CodeDbData::disableControls() {
  // Calls are not counted: a second disable does nothing, and the first enable releases all
  // datasets.
  if (isDisabled_) return;
  isDisabled_ = true;
  for (auto& [name, dataSet] : dataSets_) lockState(*dataSet);
}

void CodeDbData::enableControls() {
  if (!isDisabled_) return;
  for (auto& [name, dataSet] : dataSets_) releaseState(*dataSet);
  isDisabled_ = false;
}

void CodeDbData::lockState(DataSetBase& dataSet) {
  // A state saved earlier must not be overwritten, since it is the one to go back to.
  if (states_.count(dataSet.name())) throw CodeDbDataError("State is not nil");
  states_.emplace(dataSet.name(), KxDataSetHelper::getState(dataSet));
}

void CodeDbData::releaseState(DataSetBase& dataSet) {
  auto it = states_.find(dataSet.name());
  if (it == states_.end()) throw CodeDbDataError("State not found");
  KxDataSetState state = std::move(it->second);
  // The entry is removed before the state is put back, which frees the name for the next
  // lockState.
  states_.erase(it);
  KxDataSetHelper::setState(dataSet, state);
  // A dataset not marked as loaded may hold the rows of a filter used in between; they are
  // dropped, not shown as if they were the table.
  if (dataSet.active() && !dataSet.isLoaded) dataSet.emptyDataSet();
}

void CodeDbData::clear() {
  for (auto& [name, dataSet] : dataSets_) {
    if (dataSet->active()) dataSet->emptyDataSet();
    // The datasets stay open with their columns, and without this mark the next filter reads from
    // the database again. That read raises the load count, which makes keysOf rebuild its keys.
    dataSet->isLoaded = false;
    dataSet->hasColumnsLeftOut = false;
  }
  isCompletedImport = false;
}

bool CodeDbData::hasDatabase() {
  dataBase_.connect();
  return dataBase_.databaseExists(project_.dataBaseName);
}

bool CodeDbData::hasValidDatabase() {
  if (!hasDatabase()) {
    // A database just created holds no snapshot, so the answer is false without looking further.
    dataBase_.createDatabase(project_.dataBaseName);
    return false;
  }
  dataBase_.setDatabaseName(project_.dataBaseName);
  std::vector<std::string> tables;
  dataBase_.getTableNames(tables);
  // Without a "project" table there is nothing to read the version from, so this is tested before
  // the load below.
  if (std::none_of(tables.begin(), tables.end(),
                   [](const std::string& t) { return text::equalsIgnoreCase(t, "project"); }))
    return false;
  DataSetBase& projects = getDataSet("DataSetProject");
  // Read anew even when the dataset is marked as loaded, so the answer reflects what the database
  // holds now.
  loadWholeTable(projects);
  projects.setFiltered(false);
  projects.first();
  // Only the first project row is looked at. No row, another program version or an import not
  // marked as completed each make the snapshot invalid.
  if (projects.eof()) return false;
  if (projects.fieldByName("version").asString() != project_.programVersion) return false;
  return projects.fieldByName("is_completed").asBoolean();
}

}  // namespace qm::store
