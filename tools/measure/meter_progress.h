// How far spqmeasure has come, as one line on standard error that is
// redrawn in place: shown only at a terminal, and only once a run has taken
// a second, so that quick runs and scripts see nothing of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace spq {

class MeterProgress {
 public:
  // Notes the start of the run and whether standard error is a terminal.
  MeterProgress();

  // Shows that read bytes of name's total (-1 when not known, for a stream)
  // have been read; redrawn at most ten times a second.
  void show(const std::string& name, std::int64_t read, std::int64_t total);

  // Erases the line, if one is shown, so that what follows starts clean.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;

  bool terminal_ = false;
  Clock::time_point start_;
  Clock::time_point lastShown_;
  bool shown_ = false;
};

}  // namespace spq
