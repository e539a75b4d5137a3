// pinned_bits: the bits that decide every packed file, pinned.
//
// 1. The step factors of the 512-point transform, cos and sin of the 9 stage
//    angles per direction. They are the only values taken from the
//    platform's mathematical library; one that rounds an angle differently
//    changes coefficients, and this names the angle.
// 2. A hash of the raw results of forward and inverse transforms of a few
//    blocks, ordinary, huge and subnormal: a difference in the last bit of
//    any coefficient shows here even where quantisation would hide it.
//
// Exit status 0 when every value matches, 1 otherwise, with each
// difference on standard error. Needs no test framework, so that it runs
// on every platform the programs are built for.
#include <bit>
#include <cstdint>
#include <cstdio>

#include "codec/fft.h"
#include "codec/packed_format.h"
#include "noise.h"

namespace {

using spq::Complex;
using spq::FFT;

struct StepFactorBits {
  std::int16_t direction;
  int half;
  std::uint64_t cos;
  std::uint64_t sin;
};

// Made once on x86-64 with glibc's cos and sin.
constexpr StepFactorBits kStepFactors[] = {
    {+1, 1, 0xBFF0000000000000, 0x3CA1A62633145C07},
    {+1, 2, 0x3C91A62633145C07, 0x3FF0000000000000},
    {+1, 4, 0x3FE6A09E667F3BCD, 0x3FE6A09E667F3BCC},
    {+1, 8, 0x3FED906BCF328D46, 0x3FD87DE2A6AEA963},
    {+1, 16, 0x3FEF6297CFF75CB0, 0x3FC8F8B83C69A60A},
    {+1, 32, 0x3FEFD88DA3D12526, 0x3FB917A6BC29B42C},
    {+1, 64, 0x3FEFF621E3796D7E, 0x3FA91F65F10DD814},
    {+1, 128, 0x3FEFFD886084CD0D, 0x3F992155F7A3667E},
    {+1, 256, 0x3FEFFF62169B92DB, 0x3F8921D1FCDEC784},
    {-1, 1, 0xBFF0000000000000, 0xBCA1A62633145C07},
    {-1, 2, 0x3C91A62633145C07, 0xBFF0000000000000},
    {-1, 4, 0x3FE6A09E667F3BCD, 0xBFE6A09E667F3BCC},
    {-1, 8, 0x3FED906BCF328D46, 0xBFD87DE2A6AEA963},
    {-1, 16, 0x3FEF6297CFF75CB0, 0xBFC8F8B83C69A60A},
    {-1, 32, 0x3FEFD88DA3D12526, 0xBFB917A6BC29B42C},
    {-1, 64, 0x3FEFF621E3796D7E, 0xBFA91F65F10DD814},
    {-1, 128, 0x3FEFFD886084CD0D, 0xBF992155F7A3667E},
    {-1, 256, 0x3FEFFF62169B92DB, 0xBF8921D1FCDEC784},
};

// FNV-1a over the 16 bytes of every element after each transform below.
constexpr std::uint64_t kTransformHash = 0x8A0A82F6B0737B8E;

class Hash {
 public:
  void add(double x) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    for (int i = 0; i < 8; ++i, bits >>= 8) {
      value_ ^= bits & 0xFF;
      value_ *= 0x100000001B3;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325;
};

using spq::golden::Noise;

bool checkStepFactors() {
  bool ok = true;
  for (const StepFactorBits& want : kStepFactors) {
    const Complex s = spq::fft_detail::stepFactor(want.direction, want.half);
    const auto cosBits = std::bit_cast<std::uint64_t>(s.re);
    const auto sinBits = std::bit_cast<std::uint64_t>(s.im);
    if (cosBits != want.cos || sinBits != want.sin) {
      std::fprintf(
          stderr, "step factor of direction %+d, half %d: got {%+d, %d, 0x%016llX, 0x%016llX}\n",
          want.direction, want.half, want.direction, want.half,
          static_cast<unsigned long long>(cosBits), static_cast<unsigned long long>(sinBits));
      ok = false;
    }
  }
  return ok;
}

void transformAndHash(FFT& fft, std::int16_t direction, Hash& hash) {
  fft.transform(direction);
  for (std::int16_t i = 0; i < fft.size(); ++i) {
    hash.add(fft[i].re);
    hash.add(fft[i].im);
  }
}

bool checkTransforms() {
  constexpr std::int16_t kPoints = spq::packed::kBlockSize;
  Hash hash;
  FFT fft(kPoints);
  Noise noise(0x9E3779B9);
  // Forward: Samples at full scale 1, with and without filled-in zeros.
  for (const int filled : {int{kPoints}, 300}) {
    for (std::int16_t i = 0; i < kPoints; ++i) {
      fft[i] = {i < filled ? noise.next() / 32768.0 : 0.0, 0.0};
    }
    transformAndHash(fft, +1, hash);
  }
  // Inverse: stored values times an ordinary, a huge and a subnormal step.
  for (std::uint64_t stepBits : {0x3F90000000000000ull, 0x7F0C8E37A9B1E2F3ull, 0x1ull}) {
    const double step = std::bit_cast<double>(stepBits);
    for (std::int16_t i = 0; i < kPoints; ++i) {
      fft[i] = {spq::extended::integerProduct(noise.next(), step),
                spq::extended::integerProduct(noise.next(), step)};
    }
    transformAndHash(fft, -1, hash);
  }
  if (hash.value() == kTransformHash) return true;
  std::fprintf(stderr, "transform results: got hash 0x%016llX\n",
               static_cast<unsigned long long>(hash.value()));
  return false;
}

}  // namespace

int main() {
  std::printf("arithmetic: %s\n", spq::extended::kNative ? "x87" : "emulated");
  std::fflush(stdout);
  const bool factors = checkStepFactors();
  const bool transforms = checkTransforms();
  return factors && transforms ? 0 : 1;
}
