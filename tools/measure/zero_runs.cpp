/*
 * Counts zeros and their runs in one pass, carrying the open run between add() calls so that block
 * boundaries do not split it.
 */
#include "zero_runs.h"

#include <algorithm>

namespace spq {

void ZeroRuns::add(const std::int16_t* values, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    if (values[i] != 0) {
      currentRun_ = 0;
      continue;
    }
    // A run is counted at its first zero: 0 0 5 0 gives two runs, longest 2, mean 1.5.
    if (currentRun_ == 0) ++runs_;
    ++currentRun_;
    ++zeros_;
    longestRun_ = std::max(longestRun_, currentRun_);
  }
  values_ += std::max(count, 0);
}

void ZeroRuns::merge(const ZeroRuns& other) noexcept {
  values_ += other.values_;
  zeros_ += other.zeros_;
  runs_ += other.runs_;
  longestRun_ = std::max(longestRun_, other.longestRun_);
  // Closes the open run, so zeros added next start a new one.
  currentRun_ = 0;
}

double ZeroRuns::zeroShare() const noexcept {
  return values_ == 0 ? 0.0 : static_cast<double>(zeros_) / static_cast<double>(values_);
}

double ZeroRuns::meanRun() const noexcept {
  return runs_ == 0 ? 0.0 : static_cast<double>(zeros_) / static_cast<double>(runs_);
}

}  // namespace spq
