// The transform on 512 arbitrary values in [-1, 1).
//
//   bytes 0-4095   512 doubles, any bit pattern; a value outside [-1, 1) is
//                  taken modulo 1, and one that is not finite as 0
//   the rest       up to 16 coefficient indexes (2 bytes each, modulo 512)
//                  to check against the direct sum; 0, 1, 256 and 511 when
//                  none are given
//
// The forward transform must match a direct DFT in long double with the same
// kernel sign, e^(+2 pi i n m / 512), and forward then inverse must give the
// values back within 1e-13.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "byte_reader.h"
#include "codec/fft.h"
#include "fuzz_support.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr int kPoints = 512;
constexpr int kMaxChecked = 16;
constexpr std::int16_t kDefaultChecked[] = {0, 1, 256, 511};
// Above the error of 9 stages of rounded butterflies with running twiddles
// on sums of up to 512 terms of magnitude below 1.
constexpr long double kForwardTolerance = 1e-10L;
constexpr double kRoundTripTolerance = 1e-13;

double inUnitRange(double x) {
  if (!std::isfinite(x)) return 0;
  if (x >= -1 && x < 1) return x;
  return std::fmod(x, 1.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::UnitCircle<kPoints> twiddles;
  fuzz::ByteReader reader(data, size);
  double x[kPoints];
  for (double& value : x) value = inUnitRange(reader.takeDouble());
  std::vector<std::int16_t> checked;
  while (reader.remaining() >= 2 && checked.size() < kMaxChecked) {
    checked.push_back(
        static_cast<std::int16_t>(static_cast<std::uint16_t>(reader.takeLE16()) % kPoints));
  }
  if (checked.empty()) checked.assign(std::begin(kDefaultChecked), std::end(kDefaultChecked));

  FFT fft(kPoints);
  fft.setReal(x);
  fft.transform(+1);
  for (const std::int16_t m : checked) {
    long double re = 0;
    long double im = 0;
    for (int n = 0; n < kPoints; ++n) {
      const int k = (n * m) % kPoints;
      re += x[n] * twiddles.cos[k];
      im += x[n] * twiddles.sin[k];
    }
    require(std::abs(fft[m].re - re) <= kForwardTolerance &&
                std::abs(fft[m].im - im) <= kForwardTolerance,
            "the forward transform is the DFT with kernel e^(+2 pi i n m / 512)");
  }

  fft.transform(-1);
  for (int n = 0; n < kPoints; ++n) {
    const auto i = static_cast<std::int16_t>(n);
    require(std::abs(fft[i].re - x[n]) <= kRoundTripTolerance &&
                std::abs(fft[i].im) <= kRoundTripTolerance,
            "forward then inverse gives the values back");
  }
  return 0;
}
