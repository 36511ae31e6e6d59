/*
 * Reads chosen tables from the database into the container's datasets, either one after another on
 * the container's connection or with several readers that each take the next table from a shared
 * counter. executeColumns chooses the way, and both lead to loadTable, which sends the node tree
 * to a row-by-row reader of its own. A missing table is skipped and only clears isValid, whereas a
 * failing read throws out of the call before onComplete is reached.
 */
#include "store/code_data_loader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "db/data_base.h"
#include "db/work_aside.h"
#include "store/code_db_data.h"
#include "store/data_set_node.h"
#include "support/hidden_name.h"
#include "support/text.h"

namespace qm::store {

namespace {

bool hasProjectExtension(std::string_view fileName, const std::vector<std::string>& extensions) {
  // Only the part after the last dot counts: "a.inc.php" gives "php". A name without a dot has an
  // empty extension, which matches only an empty entry in the list.
  size_t dot = fileName.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
  return std::any_of(extensions.begin(), extensions.end(), [extension](const std::string& e) {
    return text::equalsIgnoreCase(e, extension);
  });
}

}  // namespace

void CodeDataLoader::execute(const std::vector<std::string>& dataSetNames) {
  std::vector<DataSetColumns> dataSets;
  for (const std::string& name : dataSetNames) dataSets.push_back({name, {}});
  executeColumns(dataSets);
}

void CodeDataLoader::executeColumns(const std::vector<DataSetColumns>& dataSets) {
  if (onStart) onStart(static_cast<int>(dataSets.size()));
  // Set before the tables are looked at, so a missing table in an earlier run does not count
  // against this one.
  codeData_.isValid = true;
  std::vector<std::string> tables;
  codeData_.dataBase().getTableNames(tables);
  auto exists = [&tables](const DataSetBase& dataSet) {
    return std::find(tables.begin(), tables.end(), dataSet.getTableName()) != tables.end();
  };
  // There is no use in more readers than tables: 8 connections for 3 datasets become 3. One
  // dataset, or none, takes the sequential path.
  const int connections = std::min(connectionCount, static_cast<int>(dataSets.size()));
  if (connections <= 1) {
    int nr = 0;
    for (const DataSetColumns& wanted : dataSets) {
      const std::string& name = wanted.dataSetName;
      DataSetBase& dataSet = codeData_.getDataSet(name);
      // The first 7 characters are the "DataSet" prefix, so "DataSetFile" is reported as "File".
      // The number goes up before the table is looked for, so missing tables are counted here; the
      // parallel path counts completed tables only.
      if (onProgress) onProgress(++nr, name.size() > 7 ? name.substr(7) : std::string());
      if (!exists(dataSet)) {
        codeData_.isValid = false;
        continue;
      }
      loadTable(wanted, codeData_.dataBase());
    }
    if (onComplete) onComplete(true);
    return;
  }

  std::vector<const DataSetColumns*> present;
  for (const DataSetColumns& wanted : dataSets) {
    // Opened here, so the threads only fill tables that exist.
    DataSetBase& dataSet = codeData_.getDataSet(wanted.dataSetName);
    if (!exists(dataSet)) {
      codeData_.isValid = false;
      continue;
    }
    // A table named twice is read once: two threads must never fill the same table.
    if (std::none_of(present.begin(), present.end(),
                     [&](const DataSetColumns* p) { return p->dataSetName == wanted.dataSetName; }))
      present.push_back(&wanted);
  }
  loadInParallel(present, connections);
  if (onComplete) onComplete(true);
}

void CodeDataLoader::loadTable(const DataSetColumns& wanted, db::DataBase& from) {
  if (wanted.dataSetName == "DataSetNode") {
    loadNodeTree(from);
    return;
  }
  DataSetBase& dataSet = codeData_.getDataSet(wanted.dataSetName);
  dataSet.disableControls();
  try {
    if (wanted.columns.empty())
      codeData_.loadWholeTable(dataSet, from);
    else
      codeData_.loadColumns(dataSet, wanted.columns, from);
  } catch (...) {
    // Both ways out enable the controls again, so a failed read does not leave the dataset cut off
    // from its views.
    dataSet.enableControls();
    throw;
  }
  dataSet.enableControls();
}

void CodeDataLoader::loadInParallel(const std::vector<const DataSetColumns*>& dataSets, int connections) {
  // Views are told of the new rows once, on this thread, after every table is read.
  std::vector<DataSetBase*> tables;
  for (const DataSetColumns* wanted : dataSets) tables.push_back(&codeData_.getDataSet(wanted->dataSetName));
  // This encloses the disable and enable pair that loadTable makes for each table on a reader's
  // thread.
  for (DataSetBase* table : tables) table->disableControls();

  // Guards next, done, running and failure, which the readers share with the calling thread. A
  // change to done or running is followed by a signal on the condition variable.
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;
  std::vector<size_t> done;  // indexes in the order they completed
  // Counted in full before the first reader starts, so the waiting loop cannot take readers that
  // have not begun for finished ones.
  int running = connections;
  std::exception_ptr failure;
  auto work = [&](db::DataBase& connection, const db::AsideStop& stop) {
    for (;;) {
      size_t index;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // After a failure no further table is handed out, but tables that other readers are
        // working on are still read to their end.
        if (failure || next == dataSets.size() || stop.requested()) break;
        index = next++;
      }
      // The read runs outside the lock, or the readers would wait for each other. Each index is
      // handed out once, so no two of them fill the same table.
      loadTable(*dataSets[index], connection);
      std::lock_guard<std::mutex> lock(mutex);
      done.push_back(index);
      changed.notify_one();
    }
  };
  // Also when a reader's connection cannot be opened.
  auto onEnd = [&](std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex);
    // The first error is kept for the caller and later ones are dropped.
    if (error && !failure) failure = error;
    --running;
    changed.notify_one();
  };
  std::vector<db::WorkAside<void>> readers;
  for (int i = 0; i < connections; ++i) readers.emplace_back(codeData_.dataBase(), work, nullptr, onEnd);

  size_t reported = 0;
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Both conditions are needed: the last reader may end while completed tables are still
    // unreported.
    while (running > 0 || reported < done.size()) {
      changed.wait(lock, [&] { return running == 0 || reported < done.size(); });
      while (reported < done.size()) {
        const std::string name = dataSets[done[reported]]->dataSetName;
        ++reported;
        if (!onProgress) continue;
        // The callback runs without the lock, so a slow one does not hold up the readers. More
        // tables may complete meanwhile; the inner loop compares with done.size() again after
        // locking.
        lock.unlock();
        onProgress(static_cast<int>(reported), name.size() > 7 ? name.substr(7) : std::string());
        lock.lock();
      }
    }
  }
  // The readers use the local variables above by reference, so all of them must have ended before
  // this function returns or throws.
  for (auto& reader : readers) reader.wait();
  for (DataSetBase* table : tables) table->enableControls();
  if (failure) std::rethrow_exception(failure);
}

void CodeDataLoader::loadNodeTree() { loadNodeTree(codeData_.dataBase()); }

void CodeDataLoader::loadNodeTree(db::DataBase& dataBase) {
  DataSetNode& nodes = codeData_.dataSetNode();
  // Rows go straight from the query into the tree, with every field resolved once: the
  // tree is the largest table the validation reads.
  const int fileDefId = nodes.fieldIndex("file_def_id");
  const int isValid = nodes.fieldIndex("is_valid");
  const int isValidated = nodes.fieldIndex("is_validated");
  const int isVisible = nodes.fieldIndex("is_visible");
  const int hasVisibleChilds = nodes.fieldIndex("has_visible_childs");
  const int nodeDefPath = nodes.fieldIndex("__node_def_path");
  const int errorMsg = nodes.fieldIndex("__error_msg");
  // The working columns are set below and the parent chains by setParentIds, whatever the
  // store holds for them, so they are not read.
  const std::vector<int> notRead{fileDefId,        isValid,     isValidated, isVisible,
                                 hasVisibleChilds, nodeDefPath, errorMsg,    nodes.fieldIndex("__parent_ids")};
  std::string columns;
  for (int f = 0; f < nodes.fieldCount(); ++f) {
    if (std::find(notRead.begin(), notRead.end(), f) != notRead.end()) continue;
    if (!columns.empty()) columns += ", ";
    columns += dataBase.quoteIdentifier(nodes.fieldDefs()[static_cast<size_t>(f)].name);
  }
  const size_t expectedRows = dataBase.rowCountHint("node");
  auto cursor = dataBase.openQuery("SELECT " + columns + " FROM " + dataBase.quoteIdentifier("node") + " ORDER BY id");
  // The loop takes a negative index as a missing column: type and name are then empty and the
  // level is 0. With an empty type neither skip test applies.
  const int typeColumn = cursor->columnIndex("node_type");
  const int nameColumn = cursor->columnIndex("name");
  const int levelColumn = cursor->columnIndex("level");
  const std::vector<db::ColumnCopy> copies = db::columnCopies(nodes, *cursor);

  const std::vector<std::string>& extensions = codeData_.project().fileExtensions;
  nodes.disableControls();
  // The visibility filter of an earlier load is off while the rows are rebuilt and is set again at
  // the end.
  nodes.setFiltered(false);
  nodes.emptyDataSet();
  // The hint may exceed the rows kept, since some are skipped below; it only sizes the storage.
  if (expectedRows > 0) nodes.reserve(expectedRows);
  try {
    while (cursor->next()) {
      std::string_view type = typeColumn < 0 ? std::string_view() : cursor->text(typeColumn);
      std::string_view name = nameColumn < 0 ? std::string_view() : cursor->text(nameColumn);
      // Only "dir" and "file" rows can be skipped; nodes of other types are kept whatever their
      // name.
      if (type == "dir" && isHiddenName(name)) continue;
      if (type == "file" && !hasProjectExtension(name, extensions)) continue;
      std::int64_t level = levelColumn < 0 || cursor->isNull(levelColumn) ? 0 : cursor->integer(levelColumn);
      nodes.beginRow();
      cursor->putRow(nodes, copies);
      nodes.putInteger(fileDefId, 0);
      nodes.putBoolean(isValid, false);
      nodes.putBoolean(isValidated, false);
      // Level 1 is visible and unfolded, level 2 visible but folded, level 3 hidden. A null level
      // counts as 0, which is visible and folded.
      nodes.putBoolean(isVisible, level <= 2);
      nodes.putBoolean(hasVisibleChilds, level == 1);
      nodes.putText(nodeDefPath, "-");
      nodes.putText(errorMsg, "-");
      nodes.endRow();
    }
  } catch (...) {
    // The failure may have come in the middle of a row, so the row is closed before the views are
    // told of changes again.
    nodes.endRow();
    nodes.enableControls();
    throw;
  }
  nodes.isLoaded = true;
  // Fills the parent chains left out of the query, once all rows are in and before the filter
  // narrows the view.
  nodes.setParentIds();
  nodes.first();
  nodes.setFilter("is_visible=true");
  nodes.setFiltered(true);
  nodes.enableControls();
}

}  // namespace qm::store
