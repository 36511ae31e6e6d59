/*
 * Turns SIGINT into an atomic flag that a long run can poll through flag(), and puts the earlier
 * handler back on destruction.
 */
#include "cli/interrupt_stop.h"

#include <csignal>

namespace qm::cli {

namespace {

std::atomic<bool> gStop{false};
// A signal handler may rely on an atomic just when it is lock-free, so other platforms must fail
// to build.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
  if (gStop.exchange(true)) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
}

}  // namespace

ScopedInterruptStop::ScopedInterruptStop() {
  gStop = false;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous_);
}

ScopedInterruptStop::~ScopedInterruptStop() { ::sigaction(SIGINT, &previous_, nullptr); }

const std::atomic<bool>& ScopedInterruptStop::flag() { return gStop; }

}  // namespace qm::cli
