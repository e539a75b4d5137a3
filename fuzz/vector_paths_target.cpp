// Every vector path against the scalar path on arbitrary blocks.
//
//   byte 0        what to run: bit 0 the direction of the transform (+1,
//                 -1); bits 1-2 the size (512, 8, 64, 1024); bit 3 the
//                 decoder's restore (standard, midpoint)
//   bytes 1-16    threshold and step of the encoder's per-coefficient work,
//                 factor of the decoder's, any doubles
//   the rest      the block: doubles, any bit pattern (NaNs, infinities,
//                 subnormals, huge values); missing ones are 0
//
// The transform, the encoder's threshold test and quantisation of the
// transformed block, and the decoder's dequantisation of the block's first
// values as 16-bit integers and rounding of the inverse transform must give
// the same bits on every path. The estimate of each transform must lie
// within its bound, and what the per-coefficient work settles from it must
// be what the scalar loops give.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "byte_reader.h"
#include "codec/coefficient_kernels.h"
#include "codec/dequantize.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/le_bytes.h"
#include "codec/quantize.h"
#include "codec/sample_rounding.h"
#include "fuzz_support.h"

namespace {

using namespace spq;
using fuzz::require;

constexpr int kSizes[] = {512, 8, 64, 1024};

struct Outcome {
  std::vector<std::uint64_t> transformed;
  std::vector<std::uint8_t> quantized;
  std::optional<int> limited;
  std::vector<std::uint64_t> dequantized;
  std::vector<std::uint8_t> rounded;
  std::optional<int> saturated;
  // The same work read off the estimates of both transforms, where settled.
  std::vector<std::uint8_t> estimatedQuantized;
  std::optional<int> estimatedLimited;
  std::vector<std::uint8_t> estimatedRounded;
  std::optional<int> estimatedSaturated;
};

// The estimate of fft's transform (its elements loaded, not yet
// transformed), required to lie within its bound of stored's parts.
std::optional<std::vector<double>> estimateWithin(const FFT& fft, const FFT& stored,
                                                  int direction) {
  const int size = fft.size();
  std::vector<double> parts(2 * static_cast<std::size_t>(size));
  const std::optional<double> bound = fft.estimateWithBound(static_cast<std::int16_t>(direction),
                                                            parts.data(), parts.data() + size);
  if (!bound) return std::nullopt;
  for (int i = 0; i < size; ++i) {
    const Complex c = stored[static_cast<std::int16_t>(i)];
    require(std::fabs(parts[i] - c.re) <= *bound && std::fabs(parts[size + i] - c.im) <= *bound,
            "the estimate lies within its bound of the transform");
  }
  parts.push_back(*bound);
  return parts;
}

void keepBits(std::vector<std::uint64_t>& out, const FFT& fft) {
  for (std::int16_t i = 0; i < fft.size(); ++i) {
    out.push_back(std::bit_cast<std::uint64_t>(fft[i].re));
    out.push_back(std::bit_cast<std::uint64_t>(fft[i].im));
  }
}

// The block's doubles cut to their low 16 bits, as stored values: the real
// parts of the decoder's coefficients, then the imaginary parts.
std::vector<std::int16_t> storedOf(const std::vector<Complex>& block) {
  std::vector<std::int16_t> stored(2 * block.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const double part = i % 2 == 0 ? block[i / 2].re : block[i / 2].im;
    stored[i] = static_cast<std::int16_t>(std::bit_cast<std::uint64_t>(part) & 0xFFFF);
  }
  return stored;
}

// The multiple of the factor that restore gives a stored value: the
// midpoint moves 1 to 32766 in magnitude half a step away from 0.
long double restoredMultipleOf(std::int16_t stored, Restore restore) {
  const long double value = stored;
  if (restore == Restore::Standard || stored == 0 || stored >= 32767 || stored <= -32767) {
    return value;
  }
  return value + (stored > 0 ? 0.5L : -0.5L);
}

// The decoder's dequantisation, as its scalar loop does it.
Complex dequantized(const std::vector<std::int16_t>& stored, int size, int i, double factor,
                    Restore restore) {
  return {static_cast<double>(restoredMultipleOf(stored[i], restore) * factor),
          static_cast<double>(restoredMultipleOf(stored[size + i], restore) * factor)};
}

// What the block operations would do on one path: where a kernel leaves
// the work to the scalar loop, only the transforms are compared.
Outcome run(KernelPath path, const std::vector<Complex>& block, int direction, double threshold,
            double step, double factor, Restore restore) {
  const int size = static_cast<int>(block.size());
  Outcome outcome;
  FFT fft(static_cast<std::int16_t>(size), path);
  for (int i = 0; i < size; ++i) fft[static_cast<std::int16_t>(i)] = block[i];
  FFT loaded(static_cast<std::int16_t>(size), path);
  loaded.setComplex(fft.data());
  fft.transform(static_cast<std::int16_t>(direction));
  keepBits(outcome.transformed, fft);
  if (const auto estimate = estimateWithin(loaded, fft, direction)) {
    outcome.estimatedQuantized.resize(4 * static_cast<std::size_t>(size));
    outcome.estimatedLimited = quantizeEstimates(
        path, estimate->data(), estimate->data() + size, size, estimate->back(), threshold, step,
        outcome.estimatedQuantized.data(), outcome.estimatedQuantized.data() + 2 * size);
  }

  outcome.quantized.resize(4 * static_cast<std::size_t>(size));
  outcome.limited =
      quantizeCoefficients(path, fft.data(), size, threshold, step, outcome.quantized.data(),
                           outcome.quantized.data() + 2 * size);
  if (!outcome.limited) outcome.quantized.clear();

  const std::vector<std::int16_t> stored = storedOf(block);
  FFT inverse(static_cast<std::int16_t>(size), path);
  if (dequantizeCoefficients(path, stored.data(), size, factor, restore, inverse.data())) {
    keepBits(outcome.dequantized, inverse);
  } else {
    for (int i = 0; i < size; ++i) {
      inverse[static_cast<std::int16_t>(i)] = dequantized(stored, size, i, factor, restore);
    }
  }
  FFT inverseLoaded(static_cast<std::int16_t>(size), path);
  inverseLoaded.setComplex(inverse.data());
  inverse.transform(-1);
  keepBits(outcome.transformed, inverse);
  if (const auto estimate = estimateWithin(inverseLoaded, inverse, -1)) {
    outcome.estimatedRounded.resize(2 * static_cast<std::size_t>(size));
    outcome.estimatedSaturated = roundEstimates(path, estimate->data(), size, estimate->back(),
                                                size / 2, outcome.estimatedRounded.data());
  }
  outcome.rounded.resize(2 * static_cast<std::size_t>(size));
  outcome.saturated = roundToSamples(path, inverse.data(), size, size / 2, outcome.rounded.data());
  if (!outcome.saturated) outcome.rounded.clear();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader reader(data, size);
  const std::uint8_t what = reader.takeByte();
  const int direction = (what & 1) != 0 ? -1 : +1;
  const int points = kSizes[(what >> 1) & 3];
  const Restore restore = (what & 8) != 0 ? Restore::Midpoint : Restore::Standard;
  const double threshold = reader.takeDouble();
  const double step = reader.takeDouble();
  const double factor = std::bit_cast<double>(std::bit_cast<std::uint64_t>(step) ^
                                              std::bit_cast<std::uint64_t>(threshold));
  std::vector<Complex> block(static_cast<std::size_t>(points));
  for (Complex& c : block) {
    c.re = reader.takeDouble();
    c.im = reader.takeDouble();
  }

  const Outcome scalar =
      run(KernelPath::Scalar, block, direction, threshold, step, factor, restore);
  for (const KernelPath path :
       {KernelPath::Portable, KernelPath::Avx2, KernelPath::Avx512, KernelPath::Neon}) {
    if (!kernelPathSupported(path)) continue;
    const Outcome vector = run(path, block, direction, threshold, step, factor, restore);
    require(vector.transformed == scalar.transformed, "the transforms have the scalar bits");
    // The scalar path leaves the per-coefficient work to the loops of the
    // block operations, which these repeat.
    // The scalar loop's quantised parts of the scalar transform.
    std::vector<std::uint8_t> expected(4 * static_cast<std::size_t>(points));
    int limited = 0;
    for (int i = 0; i < points; ++i) {
      const Complex c{std::bit_cast<double>(scalar.transformed[2 * i]),
                      std::bit_cast<double>(scalar.transformed[2 * i + 1])};
      const long double re = c.re;
      const long double im = c.im;
      std::int16_t storedRe = 0;
      std::int16_t storedIm = 0;
      if (std::sqrt(re * re + im * im) >= threshold) {
        storedRe = quantize(c.re, step);
        storedIm = quantize(c.im, step);
        for (const double part : {c.re, c.im}) {
          const auto d =
              static_cast<double>(static_cast<long double>(part > 0 ? part : -part) / step);
          if (std::floor(d) > kQuantizeLimit) ++limited;
        }
      }
      writeLE16(&expected[2 * static_cast<std::size_t>(i)], storedRe);
      writeLE16(&expected[2 * static_cast<std::size_t>(points + i)], storedIm);
    }
    if (vector.limited) {
      require(vector.quantized == expected, "the quantised parts are the scalar loop's");
      require(*vector.limited == limited, "the count of limited parts is the scalar loop's");
    }
    if (vector.estimatedLimited) {
      require(vector.estimatedQuantized == expected,
              "the quantised parts settled by the estimate are the scalar loop's");
      require(*vector.estimatedLimited == limited,
              "the count of limited parts settled by the estimate is the scalar loop's");
    }
    if (!vector.dequantized.empty()) {
      const std::vector<std::int16_t> stored = storedOf(block);
      for (int i = 0; i < points; ++i) {
        const Complex expected = dequantized(stored, points, i, factor, restore);
        require(vector.dequantized[2 * i] == std::bit_cast<std::uint64_t>(expected.re) &&
                    vector.dequantized[2 * i + 1] == std::bit_cast<std::uint64_t>(expected.im),
                "the dequantised values are the scalar loop's");
      }
    }
    // The scalar loop's Samples of the scalar inverse transform.
    const std::size_t inverseAt = 2 * static_cast<std::size_t>(points);
    std::vector<std::uint8_t> samples(2 * static_cast<std::size_t>(points));
    int saturated = 0;
    for (int i = 0; i < points; ++i) {
      const double r = std::bit_cast<double>(scalar.transformed[inverseAt + 2 * i]);
      writeLE16(&samples[2 * static_cast<std::size_t>(i)], roundToSample(r));
      const long double t = static_cast<long double>(r) * 32768 + 0.5L;
      if (i < points / 2 && (std::floor(t) > 32767 || std::floor(t) < -32768)) ++saturated;
    }
    if (vector.saturated) {
      require(vector.rounded == samples, "the Samples are the scalar loop's");
      require(*vector.saturated == saturated, "the count of saturated Samples is the loop's");
    }
    if (vector.estimatedSaturated) {
      require(vector.estimatedRounded == samples,
              "the Samples settled by the estimate are the scalar loop's");
      require(*vector.estimatedSaturated == saturated,
              "the count of saturated Samples settled by the estimate is the loop's");
    }
  }
  return 0;
}
