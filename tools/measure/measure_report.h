// The tables that spqmeasure prints: one row per measured file, then a row
// for all of them together; as text for people or as CSV for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compressed_sizes.h"
#include "edge_error.h"
#include "signal_to_noise.h"
#include "zero_runs.h"

namespace spq {

// What one measured triple's files come to, plain and compressed.
struct SizeFigures {
  // The original's 16-bit values, all channels: every bits-per-sample
  // figure is a size in bits divided by this.
  std::int64_t samples = 0;
  std::int64_t packedBytes = 0;
  std::optional<CompressedSizes> packed;  // nothing when not measured
  std::int64_t originalBytes = 0;
  std::optional<CompressedSizes> original;  // nothing when not measured
  bool flacMeasured = false;
  std::optional<std::int64_t> flac;  // nothing when FLAC cannot hold the audio
  std::int64_t coded = 0;            // the packed file's coded form (.SPQZ)

  // Adds another triple's figures: a figure that one of them lacks is
  // lacking in the sum.
  SizeFigures& operator+=(const SizeFigures& other);
};

class MeasureReport {
 public:
  static constexpr const char* kTotalName = "total";

  // Adds the row of one file: the packed file's blocks and zeros, the
  // signal-to-noise ratio of the audio restored from it, its error at block
  // edges against mid-block and the sizes.
  void add(const std::string& name, std::int64_t blocks, const ZeroRuns& zeros,
           const SignalToNoise& snr, const EdgeError& edges, const SizeFigures& sizes);

  // Three tables, each a heading, one line per row and the total, each
  // line ending in '\n', with an empty line between them.
  //
  // The first: file, blocks, the share of stored values that are zero in
  // percent, the mean and the longest run of zeros in values, the SNR in dB
  // ("inf" when the restored audio equals the original, "-inf" when an
  // all-zero original is restored with noise), the RMS error at block edges
  // over that mid-block (edge/mid: two decimals, "inf" when only the edges
  // have an error, "-" when neither has one). A mean run is "-" when
  // there is no zero at all.
  //
  // Then the sizes in bytes, and the same in bits per sample: the original
  // WAV file (wav) and the packed file (spq) as they are, the packed file
  // compressed with zstd, xz and gzip (spq.zst, spq.xz, spq.gz), the
  // original compressed in the same ways, and the original's audio as FLAC
  // (flac), and the packed file's coded form (spqz). A figure not measured is "-"; FLAC's is "n/a"
  // where FLAC cannot hold the audio, and a figure per sample is "-" without samples.
  std::string text() const;

  // The same figures as CSV: a heading line with the column names, then one
  // line per row and the total (RFC 4180 quoting; empty where a figure is
  // not measured).
  std::string csv() const;

 private:
  struct Row {
    std::string name;
    std::int64_t blocks = 0;
    ZeroRuns zeros;
    SignalToNoise snr;
    EdgeError edges;
    SizeFigures sizes;
  };

  std::vector<Row> rows_;
  Row total_{kTotalName, 0, {}, {}, {}, {}};
};

// The ratio as the report shows it: two decimals, or "inf" / "-inf".
std::string formatDecibels(double decibels);

// The edge/mid figure as the report shows it: two decimals, "inf", or
// empty when there is none (NaN).
std::string formatEdgeRatio(double ratio);

}  // namespace spq
