#include "block_decoder.h"

#include <algorithm>
#include <vector>

#include "console.h"
#include "fft.h"
#include "le_bytes.h"
#include "sample_rounding.h"
#include "spectrum_kernels.h"

namespace spq {
namespace {

constexpr std::int16_t kInverse = -1;

// Evaluated with a 64-bit significand and rounded to double where stored.
double dequantize(std::int16_t stored, double factor) noexcept {
  return static_cast<double>(static_cast<long double>(stored) * factor);
}

}  // namespace

void decodeBlock(std::ostream& out, const std::int16_t* coefficients, std::int16_t points,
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
  const bool rounded = roundSpectrum(fft.data(), points, written, samples.data()).has_value();
  for (std::int16_t i = 0; !rounded && i < points; ++i) {
    writeLE16(&samples[2 * i], roundToSample(fft[i].re));
  }

  out.write(reinterpret_cast<const char*>(samples.data()),
            2 * static_cast<std::streamsize>(written));
}

}  // namespace spq
