// The error at block edges against mid-block: the RMS error of the first and
// the last Sample of each block of 512 over that of the other Samples. The
// transform's quantisation error gathers where a block meets the next, which
// an SNR over the whole file hides: a figure well above 1 is heard as a
// click or a buzz at the block rate.
#pragma once

#include <cstdint>

namespace spq {

class EdgeError {
 public:
  // Adds count pairs original[i], restored[i], the Samples number first to
  // first + count - 1 of audio whose blocks hold totalSamples in all (the
  // last block's last Sample is an edge wherever it lies).
  void add(const std::int16_t* original, const std::int16_t* restored, int count,
           std::int64_t first, std::int64_t totalSamples) noexcept;

  // Adds the sums of another comparison.
  void merge(const EdgeError& other) noexcept;

  // The squared errors and the Samples counted, at the edges and mid-block.
  std::uint64_t edgeEnergy() const noexcept { return edgeEnergy_; }
  std::uint64_t midEnergy() const noexcept { return midEnergy_; }
  std::int64_t edgeSamples() const noexcept { return edgeSamples_; }
  std::int64_t midSamples() const noexcept { return midSamples_; }

  // RMS error at the edges over RMS error mid-block; +infinity when only the
  // edges have an error, NaN when neither has one (or there are no
  // Samples of either kind).
  double ratio() const noexcept;

 private:
  std::uint64_t edgeEnergy_ = 0;
  std::uint64_t midEnergy_ = 0;
  std::int64_t edgeSamples_ = 0;
  std::int64_t midSamples_ = 0;
};

}  // namespace spq
