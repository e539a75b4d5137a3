// decodeBlock on the stored blocks that encodeBlock makes of tones and
// noise: the whole per-block work of spqunpack.
#include <benchmark/benchmark.h>

#include "block_bench_data.h"
#include "block_decoder.h"
#include "packed_format.h"

namespace spq::bench {
namespace {

void BM_DecodeBlock(benchmark::State& state) {
  const auto blocks = storedBlocks(sampleBlocks(64));
  DiscardBuffer discard;
  std::ostream out(&discard);
  const QuietStdout quiet;
  std::size_t next = 0;
  for (auto _ : state) {
    decodeBlock(out, blocks[next].data(), packed::kBlockSize, packed::kBlockSize, kFactor);
    next = (next + 1) % blocks.size();
  }
}
BENCHMARK(BM_DecodeBlock);

}  // namespace
}  // namespace spq::bench
