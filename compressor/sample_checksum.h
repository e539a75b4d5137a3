// A checksum of the Samples read in one pass over a file, so that two
// passes can tell whether they read the same audio: --snr searches its
// step in passes over the input and then packs it in one more, and a file
// rewritten in place between them (same name, same size, even the same
// modification time) must not be packed with a step chosen for other audio.
#pragma once

#include <cstdint>
#include <span>

namespace spq {

class SampleChecksum {
 public:
  // Takes in the next Samples read, in file order.
  void add(std::span<const std::int16_t> samples) noexcept {
    // FNV-1a over 16-bit values: each step is a bijection of the state for
    // a given Sample, so any single Sample changed changes the result.
    for (const std::int16_t sample : samples) {
      state_ = (state_ ^ static_cast<std::uint16_t>(sample)) * kPrime;
    }
    count_ += static_cast<std::int64_t>(samples.size());
  }

  // The Samples taken in.
  std::int64_t count() const noexcept { return count_; }

  friend bool operator==(const SampleChecksum&, const SampleChecksum&) = default;

 private:
  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325;
  static constexpr std::uint64_t kPrime = 0x100000001b3;

  std::uint64_t state_ = kOffsetBasis;
  std::int64_t count_ = 0;
};

}  // namespace spq
