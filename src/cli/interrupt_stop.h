#pragma once

#include <signal.h>

#include <atomic>

namespace qm::cli {

// Ctrl-C as the Stop button: while an object lives, the first SIGINT sets the stop flag
// (the run ends at its next step) and a second one ends the program at once.
class ScopedInterruptStop {
 public:
  ScopedInterruptStop();
  ~ScopedInterruptStop();
  ScopedInterruptStop(const ScopedInterruptStop&) = delete;
  ScopedInterruptStop& operator=(const ScopedInterruptStop&) = delete;

  static const std::atomic<bool>& flag();

 private:
  struct sigaction previous_ {};
};

}  // namespace qm::cli
