// The coded form's encoder and decoder on a packed file of tones and noise
// at fine and coarse steps: bytes of packed file per second both ways, the
// whole work of spqz apart from reading and writing files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/block_encoder.h"
#include "codec/packed_format.h"
#include "codec/packed_header.h"
#include "spqz/coded_decoder.h"
#include "spqz/coded_encoder.h"
#include "spqz/memory_stream.h"

namespace spq::bench {
namespace {

using spqz::MemorySink;
using spqz::MemorySource;

constexpr int kBlocks = 2000;  // about 23 s of mono audio

// A packed file of chords with a decaying envelope and some noise.
std::vector<std::uint8_t> packedFile(double factor) {
  PackedHeader header;
  header.factor = factor;
  const auto head = serialize(header);
  std::vector<std::uint8_t> file(head.begin(), head.end());
  BlockEncoder encoder(0, factor);
  std::array<std::int16_t, packed::kBlockSize> samples{};
  std::array<std::uint8_t, packed::kBlockBytes> block{};
  std::uint32_t noise = 12345;
  for (int k = 0; k < kBlocks; ++k) {
    for (int m = 0; m < packed::kBlockSize; ++m) {
      const double t = (k * packed::kBlockSize + m) / 44100.0;
      const double envelope = std::exp(-std::fmod(t, 0.5) * 4);
      noise = noise * 1664525u + 1013904223u;
      const double v =
          envelope * (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 277 * t) +
                      0.3 * std::sin(2 * M_PI * 330 * t)) +
          static_cast<double>(noise >> 20) / 4096.0 * 0.01;
      samples[m] = static_cast<std::int16_t>(std::lround(v * 9000));
    }
    encoder.encodeBlock(samples, block);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

void BM_CodedEncode(benchmark::State& state) {
  const auto packed = packedFile(1.0 / static_cast<double>(state.range(0)));
  std::size_t coded = 0;
  for (auto _ : state) {
    MemorySink sink;
    sink.bytes().reserve(packed.size());
    spqz::CodedEncoder encoder(sink);
    encoder.write(packed);
    encoder.finish();
    coded = sink.bytes().size();
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size()));
  state.counters["coded/packed"] = static_cast<double>(coded) / static_cast<double>(packed.size());
}
BENCHMARK(BM_CodedEncode)->Arg(3)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CodedDecode(benchmark::State& state) {
  const auto packed = packedFile(1.0 / static_cast<double>(state.range(0)));
  MemorySink sink;
  spqz::CodedEncoder encoder(sink);
  encoder.write(packed);
  encoder.finish();
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (auto _ : state) {
    MemorySource source(sink.bytes());
    spqz::CodedDecoder decoder(source);
    while (decoder.read(buffer) > 0) benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packed.size()));
}
BENCHMARK(BM_CodedDecode)->Arg(3)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace spq::bench
