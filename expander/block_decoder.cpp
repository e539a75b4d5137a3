#include "block_decoder.h"

#include <algorithm>
#include <vector>

#include "console.h"
#include "extended_arithmetic.h"
#include "fft.h"
#include "le_bytes.h"
#include "sample_rounding.h"
#include "spectrum_kernels.h"

namespace spq {
namespace {

constexpr std::int16_t kInverse = -1;

// Evaluated with a 64-bit significand and rounded to double where stored.
double dequantize(std::int16_t stored, double factor) noexcept {
  return extended::integerProduct(stored, factor);
}

}  // namespace

int decodeBlock(std::ostream& out, const std::int16_t* coefficients, std::int16_t points,
                std::int16_t count, double factor) {
  // The Sample array, kept in file byte order so that it goes out in one write.
  std::vector<std::uint8_t> samples(2 *
                                    static_cast<std::size_t>(std::max<std::int16_t>(points, 0)));
  FFT fft(points);
  console::progressMark();

  // The vector path where it runs, with the results of these loops.
  const bool dequantized = dequantizeSpectrum(coefficients, points, factor, fft.data());
  for (std::int16_t i = 0; !dequantized && i < points; ++i) {
    fft[i] =
        Complex{dequantize(coefficients[i], factor), dequantize(coefficients[points + i], factor)};
  }
  fft.transform(kInverse);
  const auto written = std::clamp<std::int16_t>(count, 0, points);
  // The vector path where it runs, with the results of these loops.
  const std::optional<int> vectorSaturated =
      roundSpectrum(fft.data(), points, written, samples.data());
  int saturated = vectorSaturated.value_or(0);
  if (!vectorSaturated) {
    for (std::int16_t i = 0; i < points; ++i) writeLE16(&samples[2 * i], roundToSample(fft[i].re));
    for (std::int16_t i = 0; i < written; ++i) {
      if (saturatesSample(fft[i].re)) ++saturated;
    }
  }
  out.write(reinterpret_cast<const char*>(samples.data()),
            2 * static_cast<std::streamsize>(written));
  return saturated;
}

}  // namespace spq
