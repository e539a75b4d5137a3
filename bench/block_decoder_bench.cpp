// BlockDecoder::decodeBlock on the stored blocks that the encoder makes of tones and
// noise: the whole per-block work of spqunpack.
#include <benchmark/benchmark.h>

#include <array>
#include <span>

#include "block_bench_data.h"
#include "codec/block_decoder.h"
#include "codec/packed_format.h"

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
// The same on 1, 2, 4 and 8 threads and one per core at once, each with a
// decoder and blocks of its own and nothing handed between them: the cpu
// column is the CPU time per block, which stays flat as long as the coding
// itself scales. What a program's CPU time gains with threads beyond this
// lies in its hand-offs, or in a machine whose cores slow as more are busy.
BENCHMARK(BM_DecodeBlock)
    ->Name("BM_DecodeBlockOnEveryThread")
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->ThreadPerCpu();

}  // namespace
}  // namespace spq::bench
