#include "block_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "console.h"
#include "extended_arithmetic.h"
#include "fft.h"
#include "le_bytes.h"
#include "spectrum_kernels.h"

namespace spq {
namespace {

// A threshold of redparam times this.
constexpr double kThresholdScale = 10.0;
// Samples are scaled to -1 to 1 by this; the division is exact in a double.
constexpr double kSampleScale = 32768.0;

}  // namespace

int encodeBlock(std::ostream& out, const std::int16_t* samples, std::int16_t points,
                std::int16_t count, double redparam, double factor) {
  // Formed at 64 bits and rounded to double, as it is kept.
  const double threshold = extended::product(redparam, kThresholdScale);

  const auto size = static_cast<std::size_t>(std::max<std::int16_t>(points, 0));
  const int valid = std::clamp<int>(count, 0, static_cast<int>(size));
  // In this order: the transform's input, then the real parts and the
  // imaginary parts as they are written (two bytes each), then the transform.
  auto input = std::make_unique_for_overwrite<double[]>(size);
  auto realBytes = std::make_unique_for_overwrite<std::uint8_t[]>(2 * size);
  auto imagBytes = std::make_unique_for_overwrite<std::uint8_t[]>(2 * size);
  FFT fft(points);

  // Only after every allocation has succeeded: a block that shows its mark
  // also writes its bytes.
  console::progressMark();

  for (int i = 0; i < valid; ++i) input[i] = samples[i] / kSampleScale;
  std::fill(input.get() + valid, input.get() + size, 0.0);
  fft.setReal(input.get());
  fft.transform(+1);

  // The vector path where it runs, with the results of this loop.
  const std::optional<int> vectorLimited =
      quantizeSpectrum(fft.data(), points, threshold, factor, realBytes.get(), imagBytes.get());
  int limited = vectorLimited.value_or(0);
  for (std::int16_t i = 0; !vectorLimited && i < points; ++i) {
    const Complex c = fft[i];
    // A coefficient below the threshold becomes (0, 0), and quantize(0, step)
    // is 0 for every step, so it is stored as 0 without the quotients.
    std::int16_t storedRe = 0;
    std::int16_t storedIm = 0;
    // The magnitude at 64 bits, compared with the threshold unrounded; a NaN
    // threshold lets nothing pass.
    if (extended::magnitudeAtLeast(c.re, c.im, threshold)) {
      storedRe = quantize(c.re, factor);
      storedIm = quantize(c.im, factor);
      if (std::abs(storedRe) == kQuantizeLimit && quantizeLimits(c.re, factor)) ++limited;
      if (std::abs(storedIm) == kQuantizeLimit && quantizeLimits(c.im, factor)) ++limited;
    }
    writeLE16(&realBytes[2 * static_cast<std::size_t>(i)], storedRe);
    writeLE16(&imagBytes[2 * static_cast<std::size_t>(i)], storedIm);
  }

  out.write(reinterpret_cast<const char*>(realBytes.get()), static_cast<std::streamsize>(2 * size));
  out.write(reinterpret_cast<const char*>(imagBytes.get()), static_cast<std::streamsize>(2 * size));
  return limited;
}

}  // namespace spq
