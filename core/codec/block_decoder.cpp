/*
 * Dequantises a stored block into 512 complex values, applies the inverse transform and writes the
 * real parts as 16-bit samples. A cheap estimate with an error bound is tried first; if it cannot
 * settle the block, the stored transform runs in place on elements_, which must therefore still
 * hold the coefficients after the estimate. These buffers are reused for each block, so one
 * decoder cannot serve two threads at once.
 */
#include "codec/block_decoder.h"

#include <algorithm>
#include <optional>

#include "codec/coefficient_kernels.h"
#include "codec/le_bytes.h"
#include "codec/sample_rounding.h"
#include "codec/vector/lane_kernels.h"

namespace spq {
namespace {

constexpr std::int16_t kInverse = -1;

}  // namespace

BlockDecoder::BlockDecoder(double factor, KernelPath path, Restore restore)
    : factor_(factor),
      restore_(restore),
      fft_(packed::kBlockSize, path, FFT::kCallerBuffers),
      kernels_(vector_transform::laneKernels(path)) {}

int BlockDecoder::decodeBlock(std::span<const std::int16_t, packed::kBlockValues> coefficients,
                              std::span<std::uint8_t, kDecodedBlockBytes> samples,
                              int count) noexcept {
  const double factor = factor_;
  constexpr std::int16_t points = packed::kBlockSize;

  // The vector path where it runs, with the results of these loops.
  const Restore restore = restore_;
  const bool dequantized = dequantizeCoefficients(kernels_, coefficients.data(), points, factor,
                                                  restore, elements_.data());
  // Runs only when the kernels declined. Real parts fill the first half of the block and imaginary
  // parts the second, so element 3 pairs values 3 and 515.
  for (std::int16_t i = 0; !dequantized && i < points; ++i) {
    elements_[static_cast<std::size_t>(i)] =
        Complex{dequantize(coefficients[i], factor, restore),
                dequantize(coefficients[points + i], factor, restore)};
  }
  // A count of 600 becomes 512 and -5 becomes 0. It limits only which saturated samples are
  // counted; all 512 are written.
  const int kept = std::clamp<int>(count, 0, points);
  // Nearly every block is settled by the estimate of its transform; the
  // others take the stored transform.
  if (const std::optional<double> bound = fft_.estimateWithBound(
          kInverse, elements_.data(), estimateRe_.data(), estimateIm_.data())) {
    const std::optional<int> settled =
        roundEstimates(kernels_, estimateRe_.data(), points, *bound, kept, samples.data());
    if (settled) return *settled;
  }
  fft_.transform(kInverse, elements_.data());

  const std::optional<int> vectorSaturated =
      roundToSamples(kernels_, elements_.data(), points, kept, samples.data());
  if (vectorSaturated) return *vectorSaturated;
  int saturated = 0;
  for (std::int16_t i = 0; i < points; ++i) {
    const RoundedSample sample = roundSample(elements_[static_cast<std::size_t>(i)].re);
    writeLE16(&samples[2 * i], sample.value);
    if (i < kept && sample.saturated) ++saturated;
  }
  return saturated;
}

}  // namespace spq
