// BlockEncoder::encodeBlock on full blocks of tones and noise, with the default command
// line's redparam and factor: the whole per-block work of spqpack.
#include <benchmark/benchmark.h>

#include <array>

#include "block_bench_data.h"
#include "codec/block_encoder.h"
#include "codec/packed_format.h"

namespace spq::bench {
namespace {

void BM_EncodeBlock(benchmark::State& state) {
  const auto blocks = sampleBlocks(64);
  BlockEncoder encoder(kRedparam, kFactor);
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder.encodeBlock(blocks[next], block));
    benchmark::ClobberMemory();
    next = (next + 1) % blocks.size();
  }
}
BENCHMARK(BM_EncodeBlock);
// The same on 1, 2, 4 and 8 threads and one per core at once, each with a
// encoder and blocks of its own and nothing handed between them: the cpu
// column is the CPU time per block, which stays flat as long as the coding
// itself scales. What a program's CPU time gains with threads beyond this
// lies in its hand-offs, or in a machine whose cores slow as more are busy.
BENCHMARK(BM_EncodeBlock)
    ->Name("BM_EncodeBlockOnEveryThread")
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->ThreadPerCpu();

}  // namespace
}  // namespace spq::bench
