/*
 * Shows import progress as one terminal line that is redrawn in place, and formats the closing
 * statistics. attach routes the import events to start, progress and line, which update the shared
 * phase, index and text before calling draw. The flag barShown_ records whether a bar is on
 * screen, so that messages and finish erase it first.
 */
#include "import/import_console.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "support/text.h"

namespace qm::import {

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

const char* phaseCaption(ImportPhase phase) {
  switch (phase) {
    case ImportPhase::FindFiles: return "Find PHP files";
    case ImportPhase::ParseFiles: return "Read and parse PHP files";
    case ImportPhase::NodeTree: return "Building node tree";
    case ImportPhase::DpcRows: return "Dependencies";
    case ImportPhase::DpcCounts: return "Dependency counts";
  }
  return "";
}

std::int64_t peakRssBytes() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  // Linux gives ru_maxrss in kilobytes.
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// The handlers hold a pointer to this console, so it must live as long as the events may fire.
void ImportConsole::attach(ImportEvents& events) {
  events.onStart = [this](ImportPhase phase, int max) { start(phase, max); };
  events.onProgress = [this](ImportPhase phase, int index, const std::string& text) { progress(phase, index, text); };
  events.onFoundPath = [this](const std::string& text) {
    // Every path met while listing goes to the bar; the panel's summaries become lines.
    if (!text.empty() && text[0] == ' ')
      line(std::string(text::trim(text)));
    else
      progress(ImportPhase::FindFiles, index_ + 1, text);
  };
  events.onMessage = [this](const std::string& text) { line(std::string(text::trim(text))); };
}

void ImportConsole::start(ImportPhase phase, int max) {
  // Wipes the bar of the previous phase; a restart of the same phase simply draws over it.
  if (barShown_ && phase != phase_) finish();
  phase_ = phase;
  max_ = max;
  index_ = 0;
  current_.clear();
  draw(true);
}

void ImportConsole::progress(ImportPhase phase, int index, const std::string& text) {
  // Progress for a phase that was not started opens it with an unknown total, so draw shows a bare
  // counter.
  if (phase != phase_) start(phase, 0);
  index_ = index;
  // An empty text keeps the last one on display.
  if (!text.empty()) current_ = text;
  draw(false);
}

void ImportConsole::line(const std::string& text) {
  if (quiet_) return;
  // Remembered before the flag is cleared: the bar is erased, the message takes its line, and the
  // bar is drawn again below. Messages are also written when the output is no terminal, but then
  // without escape codes, as no bar was drawn.
  bool redraw = barShown_;
  if (barShown_) err_ << "\r\x1b[K";
  err_ << text << "\n";
  barShown_ = false;
  if (redraw) draw(true);
}

void ImportConsole::draw(bool force) {
  if (quiet_ || !isTerminal_) return;
  std::int64_t now = nowMs();
  // Limits redrawing to once in 100 ms unless forced, since progress may come for each file.
  if (!force && now - lastDrawMs_ < 100) return;
  lastDrawMs_ = now;
  std::string bar;
  if (max_ > 0) {
    int width = 30;
    // At 45 of 120 this gives 45 * 30 / 120 = 11 filled cells. The minimum keeps an index beyond
    // the total from making the count of dots negative, and the 64-bit product cannot overflow.
    int filled = static_cast<int>(static_cast<std::int64_t>(std::min(index_, max_)) * width / max_);
    bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + std::to_string(index_) + "/" +
          std::to_string(max_);
  } else {
    bar = std::to_string(index_);
  }
  // Keeps the end of a long path: of 60 bytes the last 47 remain, which with the dots makes 50.
  std::string shown = current_.size() > 50 ? "..." + current_.substr(current_.size() - 47) : current_;
  err_ << "\r\x1b[K" << phaseCaption(phase_) << " " << bar << (shown.empty() ? "" : " " + shown) << std::flush;
  barShown_ = true;
}

void ImportConsole::finish() {
  if (!barShown_) return;
  err_ << "\r\x1b[K" << std::flush;
  barShown_ = false;
}

std::string ImportConsole::statsText(const ImportStats& stats) {
  auto seconds = [](std::int64_t ms) { return fixed(static_cast<double>(ms) / 1000.0, 3) + " s"; };
  // The floor of one millisecond avoids dividing by zero when a phase took no measurable time.
  double parseSeconds = std::max<double>(static_cast<double>(stats.timeInMsImportFiles) / 1000.0, 0.001);
  std::int64_t rows = 0;
  for (const auto& [table, n] : stats.rowsWritten) rows += n;
  double totalSeconds = std::max<double>(static_cast<double>(stats.totalTimeInMs) / 1000.0, 0.001);
  std::string out;
  out += "Jobs: " + std::to_string(stats.jobs) + "\n";
  out += "Files read: " + std::to_string(stats.fileCount) + ", with import errors: " +
         std::to_string(stats.errorFileCount) + ", directories: " + std::to_string(stats.dirCount) + "\n";
  out += "Bytes read: " + std::to_string(stats.bytesRead) + "\n";
  out += "Finding files: " + seconds(stats.timeInMsReadingFiles) + "\n";
  out += "Reading and parsing files: " + seconds(stats.timeInMsImportFiles) + " (" +
         fixed(stats.fileCount / parseSeconds, 1) + " files/s, " +
         fixed(static_cast<double>(stats.bytesRead) / (1024.0 * 1024.0) / parseSeconds, 2) + " MB/s)\n";
  out += "Directory totals: " + seconds(stats.timeInMsIndexes) + "\n";
  out += "Node tree and indexes: " + seconds(stats.timeInMsNodeTree) + "\n";
  // The dependency time includes the directory totals and the node tree, which have lines of their
  // own: 1000 ms less 200 and 300 prints as "0.500 s".
  out += "Dependencies: " + seconds(stats.timeInMsBuildingDpc - stats.timeInMsIndexes - stats.timeInMsNodeTree) + "\n";
  out += "Dependency counts: " + seconds(stats.timeInMsCalculatingDpcCount) + "\n";
  out += "Total: " + seconds(stats.totalTimeInMs) + " (" + fixed(rows / totalSeconds, 0) + " rows/s)\n";
  out += "Rows written: " + std::to_string(rows) + "\n";
  // Tables without written rows are left out of the list.
  for (const auto& [table, n] : stats.rowsWritten)
    if (n > 0) out += "  " + table + ": " + std::to_string(n) + "\n";
  out += "Peak memory: " + fixed(static_cast<double>(peakRssBytes()) / (1024.0 * 1024.0), 1) + " MB\n";
  return out;
}

}  // namespace qm::import
