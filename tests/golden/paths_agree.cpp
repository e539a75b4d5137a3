// paths_agree: every kernel path this processor has against the scalar
// path, bit for bit, on a few hundred blocks: the transform both ways on
// blocks of many magnitudes (subnormal parts among them), and whole blocks
// through BlockEncoder and BlockDecoder. The GoogleTest suite compares the
// paths far more closely; this needs no test framework, so that it runs
// wherever the programs are built, under an emulator too (the NEON path
// under qemu-aarch64).
//
// Exit status 0 when every path agrees, 1 otherwise, naming each block.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "codec/block_decoder.h"
#include "codec/block_encoder.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/packed_format.h"

namespace {

using namespace spq;

constexpr int kBlocks = 300;
constexpr KernelPath kOtherPaths[] = {KernelPath::Portable, KernelPath::Avx2, KernelPath::Avx512,
                                      KernelPath::Neon};

std::vector<Complex> transformed(const std::vector<Complex>& block, int direction,
                                 KernelPath path) {
  FFT fft(packed::kBlockSize, path);
  fft.setComplex(block.data());
  fft.transform(static_cast<std::int16_t>(direction));
  return {fft.data(), fft.data() + packed::kBlockSize};
}

struct Coded {
  std::vector<std::uint8_t> packed = std::vector<std::uint8_t>(packed::kBlockBytes);
  std::vector<std::uint8_t> samples = std::vector<std::uint8_t>(kDecodedBlockBytes);
  int limited = 0;
  int saturated = 0;
  bool operator==(const Coded&) const = default;
};

Coded coded(const std::vector<std::int16_t>& samples, double redparam, double factor,
            KernelPath path) {
  Coded result;
  result.limited = BlockEncoder(redparam, factor, path)
                       .encodeBlock(samples, std::span<std::uint8_t, packed::kBlockBytes>(
                                                 result.packed.data(), packed::kBlockBytes));
  std::vector<std::int16_t> stored(packed::kBlockValues);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    stored[i] = static_cast<std::int16_t>(result.packed[2 * i] | (result.packed[2 * i + 1] << 8));
  }
  result.saturated = BlockDecoder(factor, path)
                         .decodeBlock(std::span<const std::int16_t, packed::kBlockValues>(
                                          stored.data(), packed::kBlockValues),
                                      std::span<std::uint8_t, kDecodedBlockBytes>(
                                          result.samples.data(), kDecodedBlockBytes),
                                      packed::kBlockSize);
  return result;
}

}  // namespace

int main() {
  std::mt19937_64 random(19);
  std::normal_distribution<double> normal(0, 1);
  int failures = 0;
  for (int b = 0; b < kBlocks; ++b) {
    std::vector<Complex> block(packed::kBlockSize);
    const double scale = std::ldexp(1.0, static_cast<int>(random() % 60) - 30);
    for (Complex& c : block) c = {normal(random) * scale, b % 2 == 1 ? normal(random) * scale : 0};
    if (b % 5 == 0) {
      for (std::size_t i = 0; i < block.size(); i += 3) block[i].re = 0x1p-1060 * (b + 1);
    }
    std::vector<std::int16_t> samples(packed::kBlockSize);
    for (std::int16_t& s : samples) {
      s = static_cast<std::int16_t>(std::lround(
          std::fmax(-32768.0, std::fmin(32767.0, normal(random) * 2000.0 * (1 + b % 7)))));
    }
    const double redparam = 0.01 * (1 + b % 9);
    const double factor = 0.0005 * (1 + b % 13);

    const std::vector<Complex> forward = transformed(block, +1, KernelPath::Scalar);
    const std::vector<Complex> inverse = transformed(block, -1, KernelPath::Scalar);
    const Coded expected = coded(samples, redparam, factor, KernelPath::Scalar);
    for (const KernelPath path : kOtherPaths) {
      if (!kernelPathSupported(path)) continue;
      const bool same = std::memcmp(transformed(block, +1, path).data(), forward.data(),
                                    forward.size() * sizeof(Complex)) == 0 &&
                        std::memcmp(transformed(block, -1, path).data(), inverse.data(),
                                    inverse.size() * sizeof(Complex)) == 0 &&
                        coded(samples, redparam, factor, path) == expected;
      if (!same) {
        std::fprintf(stderr, "paths_agree: block %d differs on the %s path\n", b,
                     kernelPathName(path));
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
