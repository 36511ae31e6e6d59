#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/import_options.h"

namespace qm::db {
class DataBase;
}

namespace qm::import {

// The project's settings an import needs, taken from the project by the caller.
struct ImportSettings {
  std::string dir;                         // project root, absolute, no trailing "/"
  std::string vendorDirs;                  // the project's vendor setting, lines separated by CR LF
  std::vector<std::string> phpExtensions;  // "php" and the project's further extensions
  int maxFileSizeKb = 500;
  int maxTokenizerTimeMs = 500;
  std::string programVersion;              // written to and compared with the project row
  std::string databaseName;                // the project's snapshot database
};

// What a full import that did not complete says of the snapshot it started from.
inline constexpr const char* kEarlierSnapshotKept = "The earlier snapshot was kept";

// Figures of one run, for the report and for --stats.
struct ImportStats {
  std::int64_t timeInMsReadingFiles = 0;
  std::int64_t timeInMsImportFiles = 0;
  std::int64_t timeInMsBuildingDpc = 0;
  std::int64_t timeInMsCalculatingDpcCount = 0;
  // The indexes deferred past the file phase are built in the background while the node
  // tree is made, so their time shows in the node tree's (and, for what is left, the
  // dependencies').
  std::int64_t timeInMsNodeTree = 0;
  std::int64_t timeInMsIndexes = 0;   // directory totals, and handing the indexes over
  std::int64_t totalTimeInMs = 0;
  int fileCount = 0;        // files read in the file phase
  int dirCount = 0;
  int errorFileCount = 0;   // files recorded as import errors
  // Entries outside the vendor folders that the listing could not take (unreadable folders,
  // broken symbolic links, link loops); each was reported as a message.
  int skippedEntryCount = 0;
  std::int64_t bytesRead = 0;
  std::map<std::string, std::int64_t> rowsWritten;  // per table
  int jobs = 1;
};

struct ImportResult {
  bool success = false;
  bool stopped = false;    // the stop flag ended the run
  bool wasFull = false;    // ran as a full import
  std::string errorMsg;    // why the run failed ("Project directory not found", a server error ...)
  // A full import that did not complete left the earlier snapshot as it was (the embedded
  // store writes a new file beside it).
  bool earlierSnapshotKept = false;
  ImportStats stats;
  // "Time reading files 1 seconds\r\n..." on success.
  std::string report() const;
  // What a run that did not succeed says after "Import stopped", one line each: the reason
  // ("Stopped by the user" when the stop flag ended it), then whether the earlier snapshot
  // was kept.
  std::vector<std::string> stopLines() const;
};

// The import run: turns the project directory into a snapshot in the connection's database,
// as a full import or as an update of the files that changed. UI-free: progress goes through
// the options' events, and their stop flag is polled between files, rows and directories.
class ImportRun {
 public:
  ImportRun(ImportSettings settings, db::DataBase& dataBase);
  ~ImportRun();

  // The snapshot in the project's database is complete and written by this program version.
  // Creates the database when it does not exist yet (and answers false).
  bool hasValidSnapshot();
  // Vendor entries of the settings that are not existing directories, each + "\r\n"; empty
  // when all exist. A run refuses to start while this is not empty.
  std::string missingVendorDirs() const;

  // Takes the snapshot's lock (db::SnapshotLock) ahead of the run, so that a caller may ask
  // its questions about the snapshot while no other import can start; false when another
  // holds it past `wait`. execute() takes it itself when it is not held, and gives it back
  // at its end.
  bool lockSnapshot(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // Runs the import; an update becomes a full import when the snapshot is not valid. While
  // another run holds the snapshot's lock it fails with SnapshotLock::kBusyMessage and
  // touches nothing.
  ImportResult execute(const ImportOptions& options);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Milliseconds to whole seconds, halves to the even number.
std::int64_t roundedSeconds(std::int64_t milliseconds);

// The number of cores this process may run on (its CPU affinity, so `taskset` counts), at
// least 1: what jobs 0 means.
int usableCoreCount();

}  // namespace qm::import
