// BlockDecoder::decodeBlock on the stored blocks that the encoder makes of tones and
// noise: the whole per-block work of spqunpack.
#include <benchmark/benchmark.h>

#include <array>
#include <span>

#include "block_bench_data.h"
#include "block_decoder.h"
#include "packed_format.h"

namespace spq::bench {
namespace {

void BM_DecodeBlock(benchmark::State& state) {
  const auto blocks = storedBlocks(sampleBlocks(64));
  BlockDecoder decoder(kFactor);
  std::array<std::uint8_t, kDecodedBlockBytes> samples{};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        decoder.decodeBlock(std::span<const std::int16_t, packed::kBlockValues>(
                                blocks[next].data(), packed::kBlockValues),
                            samples, packed::kBlockSize));
    benchmark::ClobberMemory();
    next = (next + 1) % blocks.size();
  }
}
BENCHMARK(BM_DecodeBlock);

}  // namespace
}  // namespace spq::bench
