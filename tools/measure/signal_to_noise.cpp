/*
 * Accumulates signal and noise energy as integers, so that comparisons can be fed in pieces or
 * merged before decibels() takes the one logarithm.
 */
#include "signal_to_noise.h"

#include <cmath>
#include <limits>

namespace spq {

void SignalToNoise::add(const std::int16_t* original, const std::int16_t* restored,
                        int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const std::int64_t s = original[i];
    // Widened first: 32767 against -32768 differs by 65535, whose square does not fit in 32 signed
    // bits.
    const std::int64_t d = s - restored[i];
    signal_ += static_cast<std::uint64_t>(s * s);
    noise_ += static_cast<std::uint64_t>(d * d);
  }
}

void SignalToNoise::merge(const SignalToNoise& other) noexcept {
  signal_ += other.signal_;
  noise_ += other.noise_;
}

double SignalToNoise::decibels() const noexcept {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Tested before the signal, so silence restored as silence gives +infinity.
  if (noise_ == 0) return kInfinity;
  if (signal_ == 0) return -kInfinity;
  return 10.0 * std::log10(static_cast<double>(signal_) / static_cast<double>(noise_));
}

}  // namespace spq
