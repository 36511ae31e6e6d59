#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "validation/validation_console.h"

namespace qm::validation {
namespace {

// Fires a short run's events: loading, a structure process, one rule, the file check.
void fireRun(ValidationEvents& events) {
  events.onPhaseStart("Load", 3);
  events.onPhaseProgress(3);
  events.onPhaseStart("Structure", 9);
  events.onProcessStart("Validate project nodes", 4);
  events.onProcessProgress(4);
  events.onPhaseProgress(2);  // the overall position: no bar of its own
  events.onPhaseStart("Code", 70);
  events.onRuleStart("method", "max_line_count", 1, 10);
  events.onRuleProgress(10);
  events.onPhaseStart("Files", 2);
  events.onPhaseProgress(2);
}

TEST(ValidationConsoleTest, DrawsABarPerPhaseProcessAndRuleOnATerminal) {
  std::ostringstream err;
  ValidationConsole console(err, true, false);
  ValidationEvents events;
  console.attach(events);
  fireRun(events);
  console.finish();
  std::string text = err.str();
  for (const char* bar : {"\r\x1b[KLoading the snapshot [", "\r\x1b[KStructure: Validate project nodes [",
                          "\r\x1b[KCode Method: Max line count [", "\r\x1b[KCheck if snapshot errors are in files"})
    EXPECT_NE(text.find(bar), std::string::npos) << bar;
  EXPECT_EQ(text.find("\r\x1b[KStructure ["), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");  // the last bar is cleared
}

TEST(ValidationConsoleTest, QuietOrNoTerminalDrawsNothing) {
  for (bool terminal : {false, true}) {
    std::ostringstream err;
    ValidationConsole console(err, terminal, terminal);  // a terminal, but quiet
    ValidationEvents events;
    console.attach(events);
    EXPECT_FALSE(events.onPhaseStart);
    console.finish();
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace qm::validation
