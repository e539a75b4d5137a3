/*
 * Builds the signal set afresh on each call, emptied first because sigaddset needs an initialised
 * set.
 */
#include "files/terminating_signals.h"

namespace spq {

sigset_t terminatingSignals() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kFixedTerminatingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  return set;
}

}  // namespace spq
