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
  // Takes in the next Samples read, in file order; how they are split into
  // calls makes no difference.
  void add(std::span<const std::int16_t> samples) noexcept {
    std::size_t i = 0;
    // Four Samples at a time once none is pending: one multiply per four.
    for (; pending_ != 0 && i < samples.size(); ++i) take(samples[i]);
    for (; i + 4 <= samples.size(); i += 4) {
      mix(word(samples[i]) | word(samples[i + 1]) << 16 | word(samples[i + 2]) << 32 |
          word(samples[i + 3]) << 48);
    }
    for (; i < samples.size(); ++i) take(samples[i]);
    count_ += static_cast<std::int64_t>(samples.size());
  }

  // The Samples taken in.
  std::int64_t count() const noexcept { return count_; }

  friend bool operator==(const SampleChecksum&, const SampleChecksum&) = default;

 private:
  static std::uint64_t word(std::int16_t sample) noexcept {
    return static_cast<std::uint16_t>(sample);
  }
  // FNV-1a over 64-bit words of four Samples: each step is a bijection of
  // the state for a given word, so any single Sample changed changes the
  // result.
  void mix(std::uint64_t fourSamples) noexcept { state_ = (state_ ^ fourSamples) * kPrime; }
  // One Sample into the word being gathered, mixed in once it holds four.
  void take(std::int16_t sample) noexcept {
    gathered_ |= word(sample) << (16 * pending_);
    if (++pending_ == 4) {
      mix(gathered_);
      gathered_ = 0;
      pending_ = 0;
    }
  }

  static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325;
  static constexpr std::uint64_t kPrime = 0x100000001b3;

  std::uint64_t state_ = kOffsetBasis;
  std::uint64_t gathered_ = 0;  // Samples not yet mixed in, the first lowest
  int pending_ = 0;             // how many: 0 to 3
  std::int64_t count_ = 0;
};

}  // namespace spq
