/*
 * Makes repeatable benchmark input without reading a file. sampleBlocks synthesises PCM blocks
 * from three sines and seeded noise, and storedBlocks passes such blocks through one BlockEncoder
 * and turns its bytes back into the int16 values a decoder takes.
 */
#include "block_bench_data.h"

#include <array>
#include <cmath>
#include <numbers>

#include "codec/block_encoder.h"
#include "codec/le_bytes.h"
#include "codec/packed_format.h"

namespace spq::bench {

std::vector<std::vector<std::int16_t>> sampleBlocks(int count) {
  constexpr double kRate = 44100;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  std::uint32_t noise = 12345;
  std::vector<std::vector<std::int16_t>> blocks(count,
                                                std::vector<std::int16_t>(packed::kBlockSize));
  // Runs on across blocks, so the tones continue without a jump at each block's start.
  long n = 0;
  for (auto& block : blocks) {
    for (std::int16_t& sample : block) {
      const double t = static_cast<double>(n++) / kRate;
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same noise on every
      // run.
      noise = noise * 1664525u + 1013904223u;
      const double v = 0.30 * std::sin(kTwoPi * 220.0 * t) + 0.15 * std::sin(kTwoPi * 330.0 * t) +
                       0.10 * std::sin(kTwoPi * 554.37 * t) +
                       0.02 * (static_cast<double>(noise >> 8) / (1u << 24) - 0.5);
      // The peak is at most 0.30 + 0.15 + 0.10 + 0.01 = 0.56, about 18350 after scaling, so the
      // cast cannot overflow.
      sample = static_cast<std::int16_t>(std::lround(v * 32767));
    }
  }
  return blocks;
}

std::vector<std::vector<std::int16_t>> storedBlocks(
    const std::vector<std::vector<std::int16_t>>& blocks) {
  BlockEncoder encoder(kRedparam, kFactor);
  std::array<std::uint8_t, packed::kBlockBytes> bytes{};
  std::vector<std::vector<std::int16_t>> stored;
  for (const auto& block : blocks) {
    encoder.encodeBlock(block, bytes);
    std::vector<std::int16_t> values(packed::kBlockValues);
    for (int i = 0; i < packed::kBlockValues; ++i) {
      values[i] = readLE16(&bytes[2 * static_cast<std::size_t>(i)]);
    }
    stored.push_back(values);
  }
  return stored;
}

}  // namespace spq::bench
