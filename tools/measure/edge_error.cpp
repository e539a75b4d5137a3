/*
 * Sorts the squared differences of two sample runs into edge and mid-block sums, from which
 * ratio() takes the RMS quotient. Since add() and merge() only add integers, pieces can be tallied
 * separately and joined in any order.
 */
#include "edge_error.h"

#include <cmath>
#include <limits>

#include "codec/packed_format.h"

namespace spq {

void EdgeError::add(const std::int16_t* original, const std::int16_t* restored, int count,
                    std::int64_t first, std::int64_t totalSamples) noexcept {
  for (int i = 0; i < count; ++i) {
    const std::int64_t index = first + i;
    // Blocks are counted from the start of the audio, not of this piece. With blocks of 512 and
    // totalSamples 1000, the edges are 0, 511, 512 and 999.
    const std::int64_t inBlock = index % packed::kBlockSize;
    const bool edge =
        inBlock == 0 || inBlock == packed::kBlockSize - 1 || index == totalSamples - 1;
    // Differences reach 65,535, whose square overflows a 32-bit int.
    const std::int64_t d = std::int64_t{original[i]} - restored[i];
    const auto square = static_cast<std::uint64_t>(d * d);
    if (edge) {
      edgeEnergy_ += square;
      ++edgeSamples_;
    } else {
      midEnergy_ += square;
      ++midSamples_;
    }
  }
}

void EdgeError::merge(const EdgeError& other) noexcept {
  edgeEnergy_ += other.edgeEnergy_;
  midEnergy_ += other.midEnergy_;
  edgeSamples_ += other.edgeSamples_;
  midSamples_ += other.midSamples_;
}

double EdgeError::ratio() const noexcept {
  if (edgeSamples_ == 0 || midSamples_ == 0) return std::numeric_limits<double>::quiet_NaN();
  const double edge = static_cast<double>(edgeEnergy_) / static_cast<double>(edgeSamples_);
  const double mid = static_cast<double>(midEnergy_) / static_cast<double>(midSamples_);
  if (mid == 0.0) {
    return edge == 0.0 ? std::numeric_limits<double>::quiet_NaN()
                       : std::numeric_limits<double>::infinity();
  }
  return std::sqrt(edge / mid);
}

}  // namespace spq
