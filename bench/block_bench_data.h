// Blocks for the micro-benchmarks of the block operations: samples of tones
// and a little noise like those of make_sample_wav, and the stored blocks
// that the block encoder makes of them.
#pragma once

#include <cstdint>
#include <vector>

namespace spq::bench {

// The command line's defaults: redparam 1, factor 1.
inline constexpr double kRedparam = 1.0;
inline constexpr double kFactor = 1.0;

// count blocks of 512 Samples.
std::vector<std::vector<std::int16_t>> sampleBlocks(int count);

// The 1024 stored values that encodeBlock writes for each of blocks.
std::vector<std::vector<std::int16_t>> storedBlocks(
    const std::vector<std::vector<std::int16_t>>& blocks);

}  // namespace spq::bench
