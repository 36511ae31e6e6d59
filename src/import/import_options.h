#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace qm::import {

// The phases of a run, each with its own progress bar.
enum class ImportPhase { FindFiles, ParseFiles, NodeTree, DpcRows, DpcCounts };

// Progress reports of a run; every member may be left empty. They are called on the thread
// that runs the import.
struct ImportEvents {
  std::function<void(ImportPhase phase, int max)> onStart;
  std::function<void(ImportPhase phase, int index, const std::string& text)> onProgress;
  // The found-path panel's texts (" File count: 12", " No files found" ...).
  std::function<void(const std::string& text)> onFoundPath;
  // The message panel (" Number of files with import errors: 2") and warnings.
  std::function<void(const std::string& text)> onMessage;
};

// "Create Snapshot" reads every file into new tables; "Update Snapshot" reads the new and
// changed ones into the tables there are (and becomes a full import without a valid snapshot).
enum class ImportMode { Full, Update };

// How a caller asks for one import: the mode, how many threads parse, the flag that stops it
// and where its progress goes. The project's own settings travel in ImportSettings.
struct ImportOptions {
  ImportMode mode = ImportMode::Full;
  int jobs = 0;  // parser threads; 0 means one per core
  // Polled between files, rows and directories; none means the run is never stopped.
  const std::atomic<bool>* stop = nullptr;
  ImportEvents events;

  bool isUpdate() const { return mode == ImportMode::Update; }
  const std::atomic<bool>& stopFlag() const {
    static const std::atomic<bool> never{false};
    return stop ? *stop : never;
  }
};

}  // namespace qm::import
