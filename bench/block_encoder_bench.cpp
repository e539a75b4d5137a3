// BlockEncoder::encodeBlock on full blocks of tones and noise, with the default command
// line's redparam and factor: the whole per-block work of spqpack.
#include <benchmark/benchmark.h>

#include <array>

#include "block_bench_data.h"
#include "block_encoder.h"
#include "packed_format.h"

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

}  // namespace
}  // namespace spq::bench
