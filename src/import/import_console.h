#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "import/import_run.h"

namespace qm::import {

// The command line's view of an import run: one progress bar per phase on a terminal,
// the run's messages as lines, and the figures of --stats.
class ImportConsole {
 public:
  // Err receives progress and messages; bars are drawn only when IsTerminal is set.
  ImportConsole(std::ostream& err, bool isTerminal, bool quiet) : err_(err), isTerminal_(isTerminal), quiet_(quiet) {}

  // Wires the run's events to this console.
  void attach(ImportEvents& events);
  // Ends a bar that is still drawn, so later output starts on a fresh line.
  void finish();

  // The --stats lines: files/s, MB/s, rows per table, peak memory.
  static std::string statsText(const ImportStats& stats);

 private:
  void start(ImportPhase phase, int max);
  void progress(ImportPhase phase, int index, const std::string& text);
  void line(const std::string& text);
  void draw(bool force);

  std::ostream& err_;
  bool isTerminal_;
  bool quiet_;
  ImportPhase phase_ = ImportPhase::FindFiles;
  bool barShown_ = false;
  int max_ = 0;
  int index_ = 0;
  std::string current_;
  std::int64_t lastDrawMs_ = 0;
};

// Caption of a phase's progress bar.
const char* phaseCaption(ImportPhase phase);

// Peak resident set size of this process in bytes.
std::int64_t peakRssBytes();

}  // namespace qm::import
