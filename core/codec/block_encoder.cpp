#include "codec/block_encoder.h"

#include <algorithm>
#include <optional>

#include "codec/coefficient_kernels.h"
#include "codec/extended_arithmetic.h"
#include "codec/le_bytes.h"
#include "codec/quantize.h"
#include "codec/vector/lane_kernels.h"

namespace spq {
namespace {

// A threshold of redparam times this.
constexpr double kThresholdScale = 10.0;
// Samples are scaled to -1 to 1 by this; the division is exact in a double.
constexpr double kSampleScale = 32768.0;
// Where the imaginary parts start in a stored block.
constexpr std::size_t kImagBytesOffset = 2 * packed::kBlockSize;
// The coefficient at half the size.
constexpr std::size_t kHalf = packed::kBlockSize / 2;

}  // namespace

BlockEncoder::BlockEncoder(double redparam, double factor, KernelPath path)
    // Formed at 64 bits and rounded to double, as it is kept.
    : threshold_(extended::product(redparam, kThresholdScale)),
      factor_(factor),
      fft_(packed::kBlockSize, path, FFT::kCallerBuffers),
      kernels_(vector_transform::laneKernels(path)) {}

int BlockEncoder::encodeBlock(std::span<const std::int16_t> samples,
                              std::span<std::uint8_t, packed::kBlockBytes> block) noexcept {
  const double threshold = threshold_;
  const double factor = factor_;
  constexpr std::int16_t points = packed::kBlockSize;
  const std::size_t valid = std::min<std::size_t>(samples.size(), points);

  // The one copy of the samples: into the transform's input, scaled.
  for (std::size_t i = 0; i < valid; ++i) elements_[i] = {samples[i] / kSampleScale, 0.0};
  std::fill(elements_.begin() + static_cast<std::ptrdiff_t>(valid), elements_.end(),
            Complex{0.0, 0.0});

  // Nearly every block is settled by the estimate of its transform; the
  // others take the stored transform.
  if (const std::optional<double> bound =
          fft_.estimateWithBound(+1, elements_.data(), estimateRe_.data(), estimateIm_.data())) {
    // The coefficients at 0 and at half the size take the twiddle (1, 0)
    // alone: their values are sums of the inputs, multiples of 2^-15 whose
    // partial sums stay below 2^9, so exact in every arithmetic, and the
    // estimate has them exactly. Stored by the scalar step, one that sits
    // on a step of the quantiser (as a sum does one time in a few hundred)
    // does not send the block to the stored transform.
    const Complex exact[] = {{estimateRe_[0], estimateIm_[0]},
                             {estimateRe_[kHalf], estimateIm_[kHalf]}};
    estimateRe_[0] = estimateIm_[0] = estimateRe_[kHalf] = estimateIm_[kHalf] = 0;
    std::optional<int> settled =
        quantizeEstimates(kernels_, estimateRe_.data(), estimateIm_.data(), points, *bound,
                          threshold, factor, block.data(), block.data() + kImagBytesOffset);
    if (settled) {
      const std::size_t at[] = {0, kHalf};
      for (int e = 0; e < 2; ++e) {
        std::int16_t storedRe = 0;
        std::int16_t storedIm = 0;
        *settled += quantizeCoefficient(exact[e], threshold, factor, storedRe, storedIm);
        writeLE16(&block[2 * at[e]], storedRe);
        writeLE16(&block[kImagBytesOffset + 2 * at[e]], storedIm);
      }
      return *settled;
    }
  }
  fft_.transform(+1, elements_.data());

  // The vector path where it runs, with the results of this loop.
  const std::optional<int> vectorLimited =
      quantizeCoefficients(kernels_, elements_.data(), points, threshold, factor, block.data(),
                           block.data() + kImagBytesOffset);
  int limited = vectorLimited.value_or(0);
  for (std::int16_t i = 0; !vectorLimited && i < points; ++i) {
    std::int16_t storedRe = 0;
    std::int16_t storedIm = 0;
    limited += quantizeCoefficient(elements_[static_cast<std::size_t>(i)], threshold, factor,
                                   storedRe, storedIm);
    writeLE16(&block[2 * static_cast<std::size_t>(i)], storedRe);
    writeLE16(&block[kImagBytesOffset + 2 * static_cast<std::size_t>(i)], storedIm);
  }
  return limited;
}

}  // namespace spq
