#include "import/import_run.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "db/active_record.h"
#include "db/active_record_repository.h"
#include "db/data_base.h"
#include "db/snapshot_lock.h"
#include "db/transaction.h"
#include "import/background_checkpoint.h"
#include "import/background_row_writer.h"
#include "import/completion_guard.h"
#include "import/derived_tables.h"
#include "import/dir_totals.h"
#include "import/dpc_count_calculator.h"
#include "import/dpc_data_set_builder.h"
#include "import/file_data_remover.h"
#include "import/file_list_comparator.h"
#include "import/file_list_vendor_filter.h"
#include "import/kx_directory.h"
#include "import/node_builder.h"
#include "import/ordered_pipeline.h"
#include "import/snapshot_rows.h"
#include "store/row_builder.h"
#include "import/summary_data.h"
#include "php/code_structure.h"
#include "php/php_builtins.h"
#include "php/php_code_to_cs_file_converter.h"
#include "store/code_data_to_sql.h"
#include "store/cs_file_to_dataset_converter.h"
#include "store/index_plan.h"
#include "store/snapshot_schema.h"
#include "support/file_helper.h"
#include "support/file_reading.h"
#include "support/hidden_name.h"
#include "support/text.h"

namespace qm::import {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Rounds half to even, as the report's seconds and the file size in kB do.
std::int64_t roundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

// The vendor setting's lines that are not blank, as written.
std::vector<std::string> vendorSubDirs(const std::string& vendorDirs) {
  std::vector<std::string> dirs;
  for (auto line : text::splitLines(vendorDirs))
    if (!text::isBlank(line)) dirs.emplace_back(line);
  return dirs;
}

// What a worker hands to the writer for one listed entry.
struct ParsedEntry {
  bool isDir = false;
  std::string relName;
  bool unreadable = false;
  std::string readError;
  std::int64_t bytes = 0;
  std::unique_ptr<php::CSFile> file;
};

std::string dirNameOf(const std::string& relName) {
  auto pos = relName.find_last_of('/');
  std::string dir = pos == std::string::npos ? std::string() : relName.substr(0, pos);
  return dir.empty() ? "/" : dir;
}

// Drops and creates a table without its further indexes, which the index plan builds.
void createTableWithoutIndexes(db::DataBase& db, const store::TableDef& table) {
  std::vector<std::string> statements = store::createTableStatements(table, db, store::NameKey::Apart);
  db.execute(statements[0]);
  db.execute(statements[1]);
  db.setTableColumns(table.tableName, table.sqlColumns());
}

// Defers the connection's checkpoints and sizes its page cache for its lifetime.
class BulkWorkSettings {
 public:
  BulkWorkSettings(db::DataBase& db, int pageCacheMiB) : db_(db) {
    db_.setCheckpointsDeferred(true);
    db_.setPageCacheSize(pageCacheMiB);
  }
  ~BulkWorkSettings() {
    try {
      db_.setPageCacheSize(0);
      db_.setCheckpointsDeferred(false);
    } catch (const std::exception&) {
      // Rows not written surface through the run's own flushes; this one only ends deferring.
    }
  }
  BulkWorkSettings(const BulkWorkSettings&) = delete;
  BulkWorkSettings& operator=(const BulkWorkSettings&) = delete;

 private:
  db::DataBase& db_;
};

// Connections that run index statements in the background, a table's statements in order on
// one connection (they would wait for each other on the table anyway), the tables spread so
// that each connection gets about as many statements. Errors of the statements are swallowed
// as DataBase::execSql does; a lost connection is thrown by finish().
class IndexConnections {
 public:
  IndexConnections(db::DataBase& db, int connections) : db_(db), lanes_(static_cast<size_t>(std::max(1, connections))) {}
  void run(const std::string& table, const std::string& statement) {
    auto lane = laneOf_.find(table);
    if (lane == laneOf_.end()) {
      size_t least = 0;
      for (size_t i = 1; i < lanes_.size(); ++i)
        if (lanes_[i].statements < lanes_[least].statements) least = i;
      lane = laneOf_.emplace(table, least).first;
    }
    Lane& l = lanes_[lane->second];
    if (!l.writer) l.writer = std::make_unique<BackgroundRowWriter>(db_, 1, 1);
    l.writer->run(statement, false);
    ++l.statements;
  }
  // Waits until every statement has run.
  void finish() {
    for (auto& l : lanes_)
      if (l.writer) l.writer->finish();
  }

 private:
  struct Lane {
    std::unique_ptr<BackgroundRowWriter> writer;
    size_t statements = 0;
  };
  db::DataBase& db_;
  std::vector<Lane> lanes_;
  std::unordered_map<std::string, size_t> laneOf_;
};

// The server sorts each index on a thread of its own, so it takes several at once even when
// the client has few cores.
constexpr int kIndexConnections = 4;

// The log an update leaves to its last checkpoint: a thousand pages, where SQLite would
// checkpoint by itself. More is copied beside the update, whose syncs then overlap its work.
constexpr std::int64_t kUpdateLogBytesLeftToTheEnd = 1000 * 16384;

}  // namespace

std::int64_t roundedSeconds(std::int64_t milliseconds) { return roundHalfEven(static_cast<double>(milliseconds) / 1000.0); }

int usableCoreCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<std::string> ImportResult::stopLines() const {
  std::vector<std::string> lines;
  if (stopped && errorMsg.empty())
    lines.emplace_back("Stopped by the user");
  else if (!errorMsg.empty())
    lines.push_back(errorMsg);
  if (earlierSnapshotKept) lines.emplace_back(kEarlierSnapshotKept);
  return lines;
}

std::string ImportResult::report() const {
  auto line = [](const char* caption, std::int64_t ms) {
    return std::string(caption) + std::to_string(roundedSeconds(ms)) + " seconds";
  };
  return line("Time reading files ", stats.timeInMsReadingFiles) + "\r\n" +
         line("Time importing files ", stats.timeInMsImportFiles) + "\r\n" +
         line("Time building dpc ", stats.timeInMsBuildingDpc) + "\r\n" +
         line("Time calculating dcp count ", stats.timeInMsCalculatingDpcCount) + "\r\n" +
         line("Total time ", stats.totalTimeInMs);
}

class ImportRun::Impl {
 public:
  Impl(ImportSettings settings, db::DataBase& db) : settings_(std::move(settings)), db_(db) {}

  bool hasValidSnapshot();
  bool hasProjectTable();
  // Connects, creates the project's database when it is missing and selects it; true when
  // it existed before.
  bool openDatabase();
  std::string missingVendorDirs() const;
  bool lockSnapshot(std::chrono::milliseconds wait);
  ImportResult execute(const ImportOptions& options);

 private:
  // What an update found changed, and what its derived tables start from.
  struct StoredChanges {
    bool removed = false;  // rows of deleted or changed files are gone
    // The earlier tree and dependencies, read beside the file phase; then taken, without the
    // files removed, whose node and dpc rows are deleted only then.
    db::WorkAside<EarlierDerivedTables> readingEarlier;
    std::vector<int> removedFileIds;
    TypeKeys removedTypeKeys;
    std::optional<EarlierDerivedTables> earlier;
    std::optional<SummaryUpdate> summary;
    // Copies a large removal's pages into the database file while the files are read, and
    // the rest of the log while the dependencies are counted.
    std::unique_ptr<BackgroundCheckpoint> checkpoints;
  };
  struct BesideDerivedTables;

  // The phases of a run, in their order.
  void run(ImportResult& result);
  // Opens the project's database; true for a full run, which gets new tables (and, in the
  // embedded store, a new file).
  bool openTarget(bool isUpdate);
  // A full run's file tables, with the indexes their rows are written through; the plan
  // holds the indexes that wait for the rows.
  store::FileTableIndexPlan createTables();
  ProjectRowStart projectRowStart() const;
  // The project's directories and files outside vendor code; none when the run was stopped.
  std::optional<KxFiles> discover(ImportStats& stats);
  // An update: removes the rows of deleted and changed files and keeps the entries to read.
  StoredChanges compareWithStored(KxFiles& entries, CompletionGuard& completion);
  // An update: takes the earlier tree and dependencies and removes their rows of the files
  // removed.
  void takeEarlierDerivedTables(StoredChanges& changes);
  // Shows the file count; false when the run ends there.
  bool announceFiles(const KxFiles& entries, bool full, const StoredChanges& changes);
  // True when rows were written.
  bool readFiles(const KxFiles& entries, bool full, StoredChanges& changes, ImportStats& stats);
  bool filePhase(const KxFiles& entries, bool isUpdate, ImportStats& stats);
  // Writes the dir rows' totals and starts the work that runs beside the derived tables.
  std::unique_ptr<BesideDerivedTables> totalDirectories(const store::FileTableIndexPlan& indexes, bool full,
                                                        ImportStats& stats);
  // The node tree, the dependencies and their counts; false when the run was stopped.
  bool buildDerivedTables(BesideDerivedTables& beside, StoredChanges& changes, ImportStats& stats);
  // Waits for the work beside, writes the summary and commits.
  void finish(BesideDerivedTables& beside, StoredChanges& changes, CompletionGuard& completion);

  ParsedEntry parseEntry(const KxFile& entry) const;
  void writeEntry(ParsedEntry& entry, db::ActiveRecordRepository& repository, store::CSFileToDatasetConverter& converter,
                  ImportStats& stats);
  // Both queue their table's statements and rows on the writer; the dependencies wait for
  // every row to be written.
  // An update hands over what the earlier node and dpc tables still hold for unchanged files.
  int buildNodeTree(BackgroundRowWriter& writer, const EarlierDerivedTables* earlier);
  int buildDependencies(BackgroundRowWriter& writer, const EarlierDerivedTables* earlier, DpcInputReader& input);
  bool calculateDependencyCounts();

  int jobs() const { return options_->jobs > 0 ? options_->jobs : usableCoreCount(); }
  // A server takes rows on several connections at once; SQLite has one writer.
  int writerConnections() const { return std::min(jobs(), 4); }
  // The files' rows keep a server busier than the parsing cores: while one connection
  // waits for its inserts, the others' go on, so even a run on few cores uses several.
  static constexpr int kFileRowConnections = 4;
  bool stopped() const { return options_->stopFlag().load(); }
  void start(ImportPhase phase, int max) {
    if (options_->events.onStart) options_->events.onStart(phase, max);
  }
  void progress(ImportPhase phase, int index, const std::string& text) {
    if (options_->events.onProgress) options_->events.onProgress(phase, index, text);
  }
  void foundPath(const std::string& text) {
    if (options_->events.onFoundPath) options_->events.onFoundPath(text);
  }
  void message(const std::string& text) {
    if (options_->events.onMessage) options_->events.onMessage(text);
  }

  ImportSettings settings_;
  db::DataBase& db_;
  const ImportOptions* options_ = nullptr;  // the running execute()'s
  Clock::time_point started_;
  std::unique_ptr<db::SnapshotLock> lock_;
  // The run writes its snapshot as a new file, which replaces the earlier one at its end.
  bool writingNewFile_ = false;
  bool hadSnapshot_ = false;  // the database held a snapshot, valid or not, when the run started
};

bool ImportRun::Impl::lockSnapshot(std::chrono::milliseconds wait) {
  if (!lock_) {
    db::DataBaseConfig config = db_.config();
    config.dataBaseName = settings_.databaseName;
    lock_ = std::make_unique<db::SnapshotLock>(config);
  }
  return lock_->tryLock(wait);
}

bool ImportRun::Impl::openDatabase() {
  if (!db_.connect()) throw db::DataBaseError(db_.lastConnectError());
  bool existed = db_.databaseExists(settings_.databaseName);
  if (!existed) db_.createDatabase(settings_.databaseName);
  db_.setDatabaseName(settings_.databaseName);
  if (db_.config().dataBaseName != settings_.databaseName)
    throw db::DataBaseError("Can't create database " + settings_.databaseName);
  return existed;
}

bool ImportRun::Impl::hasProjectTable() {
  std::vector<std::string> tables;
  db_.getTableNames(tables);
  for (const auto& t : tables)
    if (text::equalsIgnoreCase(t, "project")) return true;
  return false;
}

bool ImportRun::Impl::hasValidSnapshot() {
  if (!openDatabase()) return false;
  if (!hasProjectTable()) return false;
  auto project = loadStoredRunState(db_);
  return project && project->version == settings_.programVersion && project->isCompleted;
}

std::string ImportRun::Impl::missingVendorDirs() const {
  std::string missing;
  for (const auto& entry : vendorSubDirs(settings_.vendorDirs))
    if (!isDirectory(settings_.dir + entry)) missing += entry + "\r\n";
  return missing;
}

ImportResult ImportRun::Impl::execute(const ImportOptions& options) {
  ImportResult result;
  options_ = &options;
  started_ = Clock::now();
  try {
    if (!lockSnapshot(std::chrono::milliseconds(0))) {
      result.errorMsg = db::SnapshotLock::kBusyMessage;
      return result;
    }
  } catch (const std::exception& e) {
    result.errorMsg = e.what();
    return result;
  }
  writingNewFile_ = false;
  try {
    run(result);
  } catch (const std::exception& e) {
    result.success = false;
    result.errorMsg = e.what();
  }
  // Every connection of the run has ended; the lock is still held.
  if (writingNewFile_) {
    writingNewFile_ = false;
    try {
      if (result.success)
        db_.replaceWithNewSnapshotFile();
      else
        db_.discardNewSnapshotFile();
    } catch (const std::exception& e) {
      if (result.success) {
        result.success = false;
        result.errorMsg = e.what();
      }
      try {
        db_.discardNewSnapshotFile();
      } catch (const std::exception&) {
        // The earlier snapshot is untouched either way; a new file left behind is deleted
        // by the next full import.
      }
    }
    result.earlierSnapshotKept = !result.success && hadSnapshot_;
  }
  lock_->unlock();
  options_ = nullptr;
  result.stats.totalTimeInMs = msSince(started_);
  return result;
}

// What works beside the derived tables' builders, from the end of the file phase to the
// run's end: a full run's checkpoints, the writers of the deferred indexes and of the node and
// dpc rows, and a full run's summary.
struct ImportRun::Impl::BesideDerivedTables {
  // An update writes a small part of the file, which its last checkpoint copies at once:
  // checkpoints beside it would copy the pages it writes again and sync the file each time,
  // unless it writes much (StoredChanges::checkpoints).
  BesideDerivedTables(db::DataBase& db, bool full) {
    if (full) checkpoints.emplace(db);
  }
  std::optional<BackgroundCheckpoint> checkpoints;
  std::optional<SummaryRefill> summary;
  std::optional<BackgroundRowWriter> rows;
  std::optional<IndexConnections> indexes;
};

void ImportRun::Impl::run(ImportResult& result) {
  // Checked before any table is touched, so a vanished directory never wipes a snapshot.
  if (!isDirectory(settings_.dir)) {
    result.errorMsg = "Project directory not found";
    return;
  }
  const bool full = openTarget(options_->isUpdate());
  result.wasFull = full;
  // While the run lasts, its commits only append to the store's log (in a full run copied into
  // the database by a thread of its own from the end of the file phase on, the rest by the last
  // checkpoint), and this connection keeps a modest page cache: the rows go through the
  // background writers' connections, while this one mostly reads rows back. An update's
  // removal of changed files' rows dirties pages all over the indexes in one transaction: a
  // cache that holds them writes each to the log once, at the commit, instead of spilling it
  // there before and again at the commit.
  BulkWorkSettings bulkWork(db_, full ? 16 : 64);
  const store::FileTableIndexPlan indexes = full ? createTables() : store::FileTableIndexPlan{};
  CompletionGuard completion(db_, started_);
  if (full) completion.startFullRun(projectRowStart());

  std::optional<KxFiles> found = discover(result.stats);
  if (!found) {
    result.stopped = true;
    return;
  }
  KxFiles& entries = *found;
  StoredChanges changes = full ? StoredChanges{} : compareWithStored(entries, completion);
  if (!announceFiles(entries, full, changes)) {
    result.success = true;
    return;
  }
  const bool wrote = readFiles(entries, full, changes, result.stats);
  if (stopped()) {
    result.stopped = true;
    return;
  }
  takeEarlierDerivedTables(changes);
  auto beside = totalDirectories(indexes, full, result.stats);
  if ((wrote || full || changes.removed) && !buildDerivedTables(*beside, changes, result.stats)) {
    result.stopped = true;
    return;
  }
  finish(*beside, changes, completion);
  result.success = true;
}

bool ImportRun::Impl::openTarget(bool isUpdate) {
  const bool full = !isUpdate || !hasValidSnapshot();
  openDatabase();
  if (full) {
    hadSnapshot_ = hasProjectTable();
    writingNewFile_ = db_.beginNewSnapshotFile();
  }
  store::CodeDataToSql::registerTableColumns(db_);
  return full;
}

store::FileTableIndexPlan ImportRun::Impl::createTables() {
  for (const auto& table : store::snapshotTables())
    if (table.tableName != "node" && table.tableName != "dpc") createTableWithoutIndexes(db_, table);
  store::FileTableIndexPlan plan = store::planFileTableIndexes(db_, writingNewFile_);
  for (const auto& statement : plan.withRows) db_.execSql(statement);
  return plan;
}

ProjectRowStart ImportRun::Impl::projectRowStart() const {
  ProjectRowStart row;
  row.dir = text::fileSystemPathToUtf8(settings_.dir);
  row.version = settings_.programVersion;
  row.vendorDirs = std::string(text::trim(
      (isDirectory(settings_.dir + "/vendor") ? std::string("/vendor\r\n") : std::string()) + settings_.vendorDirs));
  return row;
}

std::optional<KxFiles> ImportRun::Impl::discover(ImportStats& stats) {
  start(ImportPhase::FindFiles, 0);
  const std::atomic<bool>& stop = options_->stopFlag();
  KxDirectory lister;
  lister.setStopFlag(&stop);
  lister.onFileFound = [&](const std::string& fileName, bool, bool, bool& stopListing) {
    foundPath(fileName);
    stopListing = stop.load();
  };
  KxFiles listed = lister.getFiles(settings_.dir, settings_.phpExtensions);
  FileListVendorFilter vendorFilter(settings_.dir, vendorSubDirs(settings_.vendorDirs));
  for (const auto& skipped : lister.skippedEntries()) {
    if (vendorFilter.isVendor(skipped.entry)) continue;
    message(skipped.message);
    ++stats.skippedEntryCount;
  }
  stats.timeInMsReadingFiles = msSince(started_);
  if (lister.isStopped() || stopped()) return std::nullopt;
  return vendorFilter.execute(listed);
}

ImportRun::Impl::StoredChanges ImportRun::Impl::compareWithStored(KxFiles& entries, CompletionGuard& completion) {
  StoredChanges changes;
  StoredSnapshotFiles stored = loadStoredSnapshotFiles(db_);
  // Only an update that changes something builds the tree and the dependencies again, from
  // what the earlier ones hold: read from the first change the comparison finds on, beside the
  // rest of it and the file phase (neither touches the node and dpc tables).
  auto readEarlier = [&] {
    std::vector<int> storedFileIds;
    for (const auto& f : stored.files) storedFileIds.push_back(f.id);
    changes.readingEarlier = readEarlierDerivedTablesAside(db_, std::move(storedFileIds));
  };
  FileListChanges found =
      FileListComparator(settings_.dir, jobs(), settings_.maxFileSizeKb).execute(entries, stored, readEarlier);
  changes.removed = found.hasRemovals();
  if (changes.removed || !found.filesToImport.empty() || !found.newDirs.empty()) {
    if (!changes.readingEarlier.valid()) readEarlier();
    completion.beginUpdate();
    // An update works its summary out from the stored one.
    changes.summary.emplace(db_);
    changes.summary->removing(db_, found.removedFileIds, found.removedDirIds);
    changes.removedTypeKeys = loadTypeKeysOf(db_, found.removedFileIds);
    // One transaction: a removal that fails leaves every row, and its pages reach the log
    // once.
    db::Transaction removal(db_);
    removeFileRows(db_, found.removedFileIds, found.removedErrorNames);
    removeDirRows(db_, found.removedDirIds);
    removal.commit();
    changes.removedFileIds = std::move(found.removedFileIds);
    changes.checkpoints = std::make_unique<BackgroundCheckpoint>(db_, kUpdateLogBytesLeftToTheEnd);
  }
  std::unordered_set<std::string> keep;
  for (const auto& f : found.filesToImport) keep.insert(f.path);
  for (const auto& d : found.newDirs) keep.insert(d.path);
  KxFiles kept;
  for (auto& e : entries)
    if (keep.count(e.path)) kept.push_back(std::move(e));
  entries = std::move(kept);
  return changes;
}

void ImportRun::Impl::takeEarlierDerivedTables(StoredChanges& changes) {
  if (!changes.readingEarlier.valid()) return;
  changes.earlier = changes.readingEarlier.get();
  RemovedRowIds known =
      forgetRemovedFiles(*changes.earlier, changes.removedFileIds, std::move(changes.removedTypeKeys));
  db::Transaction removal(db_);
  removeDerivedRows(db_, changes.removedFileIds, known);
  removal.commit();
}

bool ImportRun::Impl::announceFiles(const KxFiles& entries, bool full, const StoredChanges& changes) {
  int fileCount = 0;
  for (const auto& e : entries)
    if (!e.isDir) ++fileCount;
  if (fileCount == 0)
    foundPath(full ? " No files found" : " No changed files found");
  else
    foundPath((full ? " File count: " : " Changed file count: ") + std::to_string(fileCount));
  // A full run without files ends here: its project row stays not completed, so there is
  // no snapshot to take as valid. An update without new entries or removed rows has nothing
  // to rebuild.
  return full ? fileCount > 0 : !entries.empty() || changes.removed;
}

bool ImportRun::Impl::readFiles(const KxFiles& entries, bool full, StoredChanges& changes, ImportStats& stats) {
  if (entries.empty()) return false;
  if (changes.summary) changes.summary->adding(db_);
  const bool wrote = filePhase(entries, !full, stats);
  stats.timeInMsImportFiles = msSince(started_) - stats.timeInMsReadingFiles;
  return wrote;
}

std::unique_ptr<ImportRun::Impl::BesideDerivedTables> ImportRun::Impl::totalDirectories(
    const store::FileTableIndexPlan& indexes, bool full, ImportStats& stats) {
  // The file phase's writer has ended: the tables that follow are read beside their
  // writers.
  if (writingNewFile_) db_.shareNewSnapshotFile();
  auto beside = std::make_unique<BesideDerivedTables>(db_, full);
  auto indexStart = Clock::now();
  writeDirTotals(db_);
  // A full run's summary counts the file tables while the indexes, the tree and the
  // dependencies are built, which change no counted row.
  if (full) beside->summary.emplace(db_, false);
  // The deferred indexes and the rows of the node and dpc tables are written on background
  // connections while this thread reads rows back and builds the next table.
  beside->rows.emplace(db_, writerConnections(), 4);
  for (const auto& statement : indexes.afterRows) beside->rows->run(statement, false);
  // A server builds the file tables' indexes beside the node rows, on connections of their
  // own (the node table has none of them): queued on the row writers they would hold the
  // node rows back until the last one is built.
  beside->indexes.emplace(db_, kIndexConnections);
  for (const auto& [table, statement] : indexes.besideTree) beside->indexes->run(table, statement);
  stats.timeInMsIndexes = msSince(indexStart);
  return beside;
}

bool ImportRun::Impl::buildDerivedTables(BesideDerivedTables& beside, StoredChanges& changes, ImportStats& stats) {
  const EarlierDerivedTables* earlier = changes.earlier ? &*changes.earlier : nullptr;
  auto treeStart = Clock::now();
  // The dependencies' rows are read while the tree is built.
  DpcInputReader dpcInput(db_, earlier);
  stats.rowsWritten["node"] = buildNodeTree(*beside.rows, earlier);
  // Whatever reads through those indexes comes after this.
  beside.indexes->finish();
  stats.timeInMsNodeTree = msSince(treeStart);
  stats.rowsWritten["dpc"] = buildDependencies(*beside.rows, earlier, dpcInput);
  stats.timeInMsBuildingDpc = msSince(started_) - stats.timeInMsReadingFiles - stats.timeInMsImportFiles;
  if (stopped()) return false;
  // A server's counting statements would lock the rows the dependency counts update.
  if (beside.summary) beside.summary->wait();
  // An update's log now holds nearly all it writes: copied beside the counts, it leaves the
  // last checkpoint little to copy and its syncs little to wait for.
  if (changes.checkpoints) changes.checkpoints = std::make_unique<BackgroundCheckpoint>(db_);
  bool counted = calculateDependencyCounts();
  stats.timeInMsCalculatingDpcCount =
      msSince(started_) - stats.timeInMsReadingFiles - stats.timeInMsImportFiles - stats.timeInMsBuildingDpc;
  return counted && !stopped();
}

void ImportRun::Impl::finish(BesideDerivedTables& beside, StoredChanges& changes, CompletionGuard& completion) {
  beside.indexes->finish();
  beside.rows->finish();
  if (beside.summary)
    beside.summary->finish(db_);
  else
    changes.summary->write(db_);
  completion.commit();
  if (beside.checkpoints) beside.checkpoints->stop();
  if (changes.checkpoints) changes.checkpoints->stop();
  db_.checkpoint();
}

ParsedEntry ImportRun::Impl::parseEntry(const KxFile& entry) const {
  ParsedEntry parsed;
  parsed.isDir = entry.isDir;
  parsed.relName = storedRelativeName(settings_.dir, entry.path);
  if (entry.isDir) return parsed;
  SourceFileRead read = readSourceFile(entry.path, settings_.maxFileSizeKb);
  if (!read.readable) {
    parsed.unreadable = true;
    parsed.readError = std::move(read.error);
    return parsed;
  }
  auto file = std::make_unique<php::CSFile>(parsed.relName);
  file->size = sizeColumnValue(read.size);
  if (read.overLimit) {
    // Never read, so no digest: the row says what the file system told.
    file->errorMsg = "File size (" + std::to_string(sizeInKb(read.size)) + "kB) larger then the project limit of " +
                     std::to_string(settings_.maxFileSizeKb) + "kB";
    parsed.file = std::move(file);
    return parsed;
  }
  parsed.bytes = read.size;
  file->md5 = KxFileHelper::md5String(read.bytes);
  php::PHPCodeToCSFileConverter driver(settings_.maxTokenizerTimeMs);
  driver.execute(*file, read.bytes);
  if (file->content.empty()) file->content = std::move(read.bytes);
  parsed.file = std::move(file);
  return parsed;
}

bool ImportRun::Impl::filePhase(const KxFiles& entries, bool isUpdate, ImportStats& stats) {
  const std::atomic<bool>& stop = options_->stopFlag();
  db::ActiveRecordRepository repository(db_);
  repository.setCurrIds();
  std::vector<std::int32_t> startIds;
  for (auto name : db::kActiveRecordTables) startIds.push_back(repository.findRecord(name)->currId());
  store::CSFileToDatasetConverter converter(repository);
  // The writer thread converts; the rows reach the store on connections of their own.
  BackgroundRowWriter rowWriter(db_, kFileRowConnections, 2 * static_cast<size_t>(writerConnections()));
  auto attached = rowWriter.attach(repository);
  if (isUpdate) {
    for (const auto& ns : loadStoredNames(db_, "name_space")) converter.rememberNameSpace(ns.name, ns.id);
    for (const auto& var : loadStoredNames(db_, "var")) converter.rememberVar(var.name, var.id);
  }

  int jobs = this->jobs();
  stats.jobs = jobs;
  start(ImportPhase::ParseFiles, static_cast<int>(entries.size()));
  bool wrote = false;
  std::string previousName;
  // A short window: the writer is the slower side, and parsed files are large in memory.
  OrderedPipeline<ParsedEntry> pipeline(jobs, static_cast<size_t>(jobs) * 2);
  pipeline.run(
      entries.size(), [&](size_t i) { return parseEntry(entries[i]); },
      [&](size_t i, ParsedEntry& entry) {
        progress(ImportPhase::ParseFiles, static_cast<int>(i), previousName);
        if (stop) return false;
        previousName = entry.relName;
        std::string trimmed(text::trim(entry.relName));
        while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(0, 1);
        if (isHiddenName(trimmed)) return true;
        writeEntry(entry, repository, converter, stats);
        wrote = true;
        return true;
      },
      &stop);
  progress(ImportPhase::ParseFiles, static_cast<int>(entries.size()), previousName);
  // With one job the files were parsed on this thread, which lives on after the run.
  php::PHPCodeToCSFileConverter::releaseThreadTokenList();
  rowWriter.finish();
  repository.flush();
  for (size_t t = 0; t < db::kActiveRecordTables.size(); ++t) {
    auto name = db::kActiveRecordTables[t];
    std::int64_t n = repository.findRecord(name)->currId() - startIds[t];
    if (n > 0) stats.rowsWritten[std::string(name)] += n;
  }
  return wrote;
}

void ImportRun::Impl::writeEntry(ParsedEntry& entry, db::ActiveRecordRepository& repository,
                                 store::CSFileToDatasetConverter& converter, ImportStats& stats) {
  if (entry.isDir) {
    store::RowBuilder dir(repository.activeRecordDir());
    dir.append();
    dir.setText(dir.slot("name"), entry.relName);
    dir.setText(dir.slot("dir_name"), dirNameOf(entry.relName));
    dir.setBoolean(dir.slot("is_vendor"), false);
    dir.setInteger(dir.slot("level"), pathPartCount(entry.relName) - 1);
    dirFigureFields().write(DirFigures{}, dir);
    dir.post();
    ++stats.dirCount;
    return;
  }
  ++stats.fileCount;
  stats.bytesRead += entry.bytes;
  std::string errorMsg = entry.unreadable ? entry.readError : entry.file->errorMsg;
  if (errorMsg.empty()) {
    converter.execute(*entry.file);
    return;
  }
  store::RowBuilder error(repository.activeRecordFileError());
  error.append();
  error.setText(error.slot("name"), entry.relName);
  error.setText(error.slot("error_msg"), text::cp1252ToUtf8(errorMsg));
  error.setText(error.slot("md5"), entry.file ? entry.file->md5 : std::string());
  error.setInteger(error.slot("size"), entry.file ? entry.file->size : 0);
  error.post();
  ++stats.errorFileCount;
  message(" Number of files with import errors: " + std::to_string(stats.errorFileCount));
}

int ImportRun::Impl::buildNodeTree(BackgroundRowWriter& writer, const EarlierDerivedTables* earlier) {
  DerivedTableEvents events;
  events.onNodeStart = [this](int max) { start(ImportPhase::NodeTree, max); };
  events.onNodeProgress = [this](int index) { progress(ImportPhase::NodeTree, index, {}); };
  return buildNodeTable(db_, writer, earlier, events);
}

int ImportRun::Impl::buildDependencies(BackgroundRowWriter& writer, const EarlierDerivedTables* earlier,
                                       DpcInputReader& input) {
  DerivedTableEvents events;
  events.onDpcStart = [this](int max) { start(ImportPhase::DpcRows, max); };
  events.onDpcProgress = [this](int index) { progress(ImportPhase::DpcRows, index, {}); };
  const auto& internalClasses = php::phpIntClasses();
  return buildDpcTable(
      db_, writer, earlier, [&](const std::string& name) { return internalClasses.isInternalClass(name); }, events,
      &input);
}

bool ImportRun::Impl::calculateDependencyCounts() {
  DpcCountCalculator calculator;
  calculator.onStart = [this](int max) { start(ImportPhase::DpcCounts, max); };
  calculator.onProgress = [&](int index, bool& stopCounting) {
    progress(ImportPhase::DpcCounts, index, {});
    stopCounting = stopped();
  };
  return calculator.execute(db_);
}

ImportRun::ImportRun(ImportSettings settings, db::DataBase& dataBase)
    : impl_(std::make_unique<Impl>(std::move(settings), dataBase)) {}

ImportRun::~ImportRun() = default;

bool ImportRun::hasValidSnapshot() { return impl_->hasValidSnapshot(); }

std::string ImportRun::missingVendorDirs() const { return impl_->missingVendorDirs(); }

bool ImportRun::lockSnapshot(std::chrono::milliseconds wait) { return impl_->lockSnapshot(wait); }

ImportResult ImportRun::execute(const ImportOptions& options) { return impl_->execute(options); }

}  // namespace qm::import
