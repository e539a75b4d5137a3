// The table that spqmeasure prints: one row per measured file, then a row
// for all of them together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "signal_to_noise.h"
#include "zero_runs.h"

namespace spq {

class MeasureReport {
 public:
  static constexpr const char* kTotalName = "total";

  // Adds the row of one file: the packed file's blocks and zeros, and the
  // signal-to-noise ratio of the audio restored from it.
  void add(const std::string& name, std::int64_t blocks, const ZeroRuns& zeros,
           const SignalToNoise& snr);

  // The heading, one line per row and the total, each ending in '\n'.
  // Columns: file, blocks, the share of stored values that are zero in
  // percent, the mean and the longest run of zeros in values, the SNR in dB
  // ("inf" when the restored audio equals the original, "-inf" when an
  // all-zero original is restored with noise). A mean run is "-" when
  // there is no zero at all.
  std::string text() const;

 private:
  struct Row {
    std::string name;
    std::int64_t blocks = 0;
    ZeroRuns zeros;
    SignalToNoise snr;
  };

  std::vector<Row> rows_;
  Row total_{kTotalName, 0, {}, {}};
};

// The ratio as the report shows it: two decimals, or "inf" / "-inf".
std::string formatDecibels(double decibels);

}  // namespace spq
