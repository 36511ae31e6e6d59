#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "rules/code_rule_spec.h"
#include "validation/validation_run.h"

namespace qm::validation {

// The command line's view of a validation run: on a terminal, one progress bar per phase
// (loading, each structure process, each rule, the file-change check), drawn in place.
class ValidationConsole {
 public:
  ValidationConsole(std::ostream& err, bool isTerminal, bool quiet) : err_(err), isTerminal_(isTerminal), quiet_(quiet) {}

  // Wires the run's events to this console.
  void attach(ValidationEvents& events);
  // Ends a bar that is still drawn, so later output starts on a fresh line.
  void finish();

 private:
  void start(std::string caption, int max);
  void progress(int index);
  void draw(bool force);
  bool hasPhaseBar() const { return phase_ == "Load" || phase_ == "Files"; }

  std::ostream& err_;
  bool isTerminal_;
  bool quiet_;
  rules::CodeRuleSpec spec_;
  std::string phase_;
  bool barShown_ = false;
  std::string caption_;
  int max_ = 0;
  int index_ = 0;
  std::int64_t lastDrawMs_ = 0;
};

}  // namespace qm::validation
