/*
 * Draws progress on a single terminal line that is overwritten in place. The run's events lead to
 * start or progress, which set the caption and counters and hand over to draw; finish clears the
 * line. One set of fields serves every bar, so a new start replaces the bar before it.
 */
#include "validation/validation_console.h"

#include <algorithm>
#include <chrono>

namespace qm::validation {

namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string phaseCaption(const std::string& phase) {
  if (phase == "Load") return "Loading the snapshot";
  if (phase == "Files") return "Check if snapshot errors are in files that are deleted or changed";
  return phase;
}

}  // namespace

void ValidationConsole::attach(ValidationEvents& events) {
  // With no callbacks set, barShown_ stays false and finish writes nothing. The callbacks below
  // hold this object's address, so it must outlive their use.
  if (quiet_ || !isTerminal_) return;
  // Structure and code validation show a bar per process and per rule instead of one for
  // the phase.
  events.onPhaseStart = [this](const std::string& phase, int max) {
    // Stored before the test below because hasPhaseBar reads it. In other phases the phase events
    // draw nothing and leave the line to the process and rule bars.
    phase_ = phase;
    if (hasPhaseBar()) start(phaseCaption(phase), max);
  };
  events.onPhaseProgress = [this](int position) {
    if (hasPhaseBar()) progress(position);
  };
  events.onProcessStart = [this](const std::string& process, int max) { start("Structure: " + process, max); };
  events.onProcessProgress = [this](int position) { progress(position); };
  events.onRuleStart = [this](const std::string& group, const std::string& rule, int, int records) {
    const rules::CodeRuleSet* set = spec_.getRuleSet(group);
    const rules::CodeRule* r = spec_.getRule(group, rule);
    start("Code " + std::string(set ? set->text : "?") + ": " + (r ? r->text : "?"), records);
  };
  events.onRuleProgress = [this](int rowNr) { progress(rowNr); };
}

void ValidationConsole::start(std::string caption, int max) {
  caption_ = std::move(caption);
  max_ = max;
  index_ = 0;
  // A new bar shows at once; only its progress is paced.
  draw(true);
}

void ValidationConsole::progress(int index) {
  index_ = index;
  draw(false);
}

void ValidationConsole::draw(bool force) {
  std::int64_t now = nowMs();
  // A redraw within 100 ms of the last is dropped, but index_ is already updated, so the next draw
  // shows the latest position.
  if (!force && barShown_ && now - lastDrawMs_ < 100) return;
  lastDrawMs_ = now;
  std::string bar;
  if (max_ > 0) {
    const int width = 30;
    // The 64-bit product cannot overflow for a large index. Index 5 of 8 gives 5 * 30 / 8 = 18
    // marks and 12 dots.
    int filled = static_cast<int>(static_cast<std::int64_t>(std::clamp(index_, 0, max_)) * width / max_);
    bar = " [" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + std::to_string(index_) + "/" +
          std::to_string(max_);
  }
  std::string shown = caption_.size() > 60 ? caption_.substr(0, 57) + "..." : caption_;
  err_ << "\r\x1b[K" << shown << bar << std::flush;
  barShown_ = true;
}

void ValidationConsole::finish() {
  if (!barShown_) return;
  err_ << "\r\x1b[K" << std::flush;
  barShown_ = false;
}

}  // namespace qm::validation
