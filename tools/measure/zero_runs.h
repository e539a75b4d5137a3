// Counts the zeros among a sequence of stored 16-bit values and the runs
// they form: the figures that show how far a packed file's block area has
// been reduced to zeros.
#pragma once

#include <cstdint>

namespace spq {

class ZeroRuns {
 public:
  // Appends count values in file order; a run of zeros may go on from one
  // call to the next.
  void add(const std::int16_t* values, int count) noexcept;

  // Adds the figures of another sequence, as a separate one: a run that
  // ends one sequence never joins a run of the other.
  void merge(const ZeroRuns& other) noexcept;

  std::int64_t values() const noexcept { return values_; }
  std::int64_t zeros() const noexcept { return zeros_; }
  // Maximal runs of consecutive zero values.
  std::int64_t runs() const noexcept { return runs_; }
  std::int64_t longestRun() const noexcept { return longestRun_; }

  // zeros() / values(), 0 when there are no values.
  double zeroShare() const noexcept;
  // zeros() / runs(), 0 when there is no run.
  double meanRun() const noexcept;

 private:
  std::int64_t values_ = 0;
  std::int64_t zeros_ = 0;
  std::int64_t runs_ = 0;
  std::int64_t longestRun_ = 0;
  std::int64_t currentRun_ = 0;  // length of the run the last value belongs to, 0 after a non-zero
};

}  // namespace spq
