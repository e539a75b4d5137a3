// The 512-point transform as each block operation uses it: a fresh FFT,
// loaded, transformed once. For comparison, the plain reference transform
// of the tests on the same blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/fft.h"
#include "codec/packed_format.h"
#include "reference_fft.h"

namespace spq {
namespace {

constexpr int kDistinctBlocks = 64;

// Random real input in the form the forward transforms take; the fixed seed gives both forward
// benchmarks the same blocks.
std::vector<std::vector<Complex>> realBlocks() {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<std::vector<Complex>> blocks(kDistinctBlocks,
                                           std::vector<Complex>(packed::kBlockSize));
  for (auto& block : blocks) {
    // Maps -32768 to -1.0 and 32767 to just under 1.0; the imaginary part stays zero.
    for (Complex& c : block) c = {sample(random) / 32768.0, 0.0};
  }
  return blocks;
}

// Coefficients of the size that forward transforms of samples give.
std::vector<std::vector<Complex>> coefficientBlocks() {
  std::mt19937 random(2);
  std::normal_distribution<double> coefficient(0.0, 20.0);
  std::vector<std::vector<Complex>> blocks(kDistinctBlocks,
                                           std::vector<Complex>(packed::kBlockSize));
  for (auto& block : blocks) {
    for (Complex& c : block) c = {coefficient(random), coefficient(random)};
  }
  return blocks;
}

void BM_ForwardTransform(benchmark::State& state) {
  const auto blocks = realBlocks();
  std::vector<double> input(packed::kBlockSize);
  int next = 0;
  for (auto _ : state) {
    // Gathers the real parts into the contiguous doubles that setReal reads. This copy and the
    // FFT's construction lie inside the loop, so they count in the measured time.
    for (int i = 0; i < packed::kBlockSize; ++i) input[i] = blocks[next][i].re;
    FFT fft(packed::kBlockSize);
    fft.setReal(input.data());
    fft.transform(+1);
    // Keeps the compiler from dropping a transform whose result is otherwise unused.
    benchmark::DoNotOptimize(fft[0]);
    next = (next + 1) % kDistinctBlocks;
  }
}
BENCHMARK(BM_ForwardTransform);

void BM_InverseTransform(benchmark::State& state) {
  const auto blocks = coefficientBlocks();
  int next = 0;
  for (auto _ : state) {
    FFT fft(packed::kBlockSize);
    // Both parts are loaded here, unlike the forward case, because coefficients are complex.
    for (std::int16_t i = 0; i < packed::kBlockSize; ++i) fft[i] = blocks[next][i];
    fft.transform(-1);
    benchmark::DoNotOptimize(fft[0]);
    next = (next + 1) % kDistinctBlocks;
  }
}
BENCHMARK(BM_InverseTransform);

// The timed loop shared by both reference benchmarks. The callers' temporary blocks are built
// before the loop starts and live until this call returns, so generating them is not timed.
void referenceTransformOf(benchmark::State& state, const std::vector<std::vector<Complex>>& blocks,
                          std::int16_t direction) {
  std::vector<Complex> block(packed::kBlockSize);
  int next = 0;
  for (auto _ : state) {
    // Reloaded on every pass because the transform works on block's own storage; otherwise each
    // pass would take the previous result as input. The sizes match, so the assignment reuses the
    // storage.
    block = blocks[next];
    test::referenceTransform(block.data(), packed::kBlockSize, direction);
    benchmark::DoNotOptimize(block[0]);
    next = (next + 1) % kDistinctBlocks;
  }
}

void BM_ReferenceForwardTransform(benchmark::State& state) {
  referenceTransformOf(state, realBlocks(), +1);
}
BENCHMARK(BM_ReferenceForwardTransform);

void BM_ReferenceInverseTransform(benchmark::State& state) {
  // Takes the same seeded coefficients as BM_InverseTransform, so the two times can be compared
  // directly.
  referenceTransformOf(state, coefficientBlocks(), -1);
}
BENCHMARK(BM_ReferenceInverseTransform);

}  // namespace
}  // namespace spq
