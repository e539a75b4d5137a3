// Signal-to-noise ratio of restored audio against its original:
// 10 log10(sum s^2 / sum (s - r)^2) over pairs of 16-bit samples s, r.
#pragma once

#include <cstdint>

namespace spq {

class SignalToNoise {
 public:
  // Adds count pairs original[i], restored[i].
  void add(const std::int16_t* original, const std::int16_t* restored, int count) noexcept;

  // Adds the sums of another comparison.
  void merge(const SignalToNoise& other) noexcept;

  // The sums, exact: a square is below 2^32 and a WAV file holds fewer
  // than 2^31 samples, so neither sum can leave 64 bits.
  std::uint64_t signalEnergy() const noexcept { return signal_; }
  std::uint64_t noiseEnergy() const noexcept { return noise_; }

  // The ratio in dB. +infinity when there is no noise at all (the restored
  // samples equal the original, an all-zero original restored as zeros and
  // no samples included); -infinity for an all-zero original restored with
  // noise.
  double decibels() const noexcept;

 private:
  std::uint64_t signal_ = 0;
  std::uint64_t noise_ = 0;
};

}  // namespace spq
