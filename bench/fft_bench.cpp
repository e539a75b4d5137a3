// The 512-point transform as each block operation uses it: a fresh FFT,
// loaded, transformed once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fft.h"
#include "packed_format.h"

namespace spq {
namespace {

constexpr int kDistinctBlocks = 64;

void BM_ForwardTransform(benchmark::State& state) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::vector<double>> blocks(kDistinctBlocks, std::vector<double>(packed::kBlockSize));
  for (auto& block : blocks) {
    for (double& x : block) x = sample(random) / 32768.0;
  }
  int next = 0;
  for (auto _ : state) {
    FFT fft(packed::kBlockSize);
    fft.setReal(blocks[next].data());
    fft.transform(+1);
    benchmark::DoNotOptimize(fft[0]);
    next = (next + 1) % kDistinctBlocks;
  }
}
BENCHMARK(BM_ForwardTransform);

void BM_InverseTransform(benchmark::State& state) {
  // Coefficients of the size that forward transforms of samples give.
  std::mt19937 random(2);
  std::normal_distribution<double> coefficient(0.0, 20.0);
  std::vector<std::vector<Complex>> blocks(kDistinctBlocks, std::vector<Complex>(packed::kBlockSize));
  for (auto& block : blocks) {
    for (Complex& c : block) c = {coefficient(random), coefficient(random)};
  }
  int next = 0;
  for (auto _ : state) {
    FFT fft(packed::kBlockSize);
    for (std::int16_t i = 0; i < packed::kBlockSize; ++i) fft[i] = blocks[next][i];
    fft.transform(-1);
    benchmark::DoNotOptimize(fft[0]);
    next = (next + 1) % kDistinctBlocks;
  }
}
BENCHMARK(BM_InverseTransform);

}  // namespace
}  // namespace spq
