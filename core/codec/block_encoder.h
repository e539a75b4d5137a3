// The block encoder: one block of samples in, one stored block of the packed
// file out.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/extended_arithmetic.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/packed_format.h"

namespace spq {

// Made once per run with the run's redparam and factor; owns its transform,
// the transform's input and its scratch, and keeps its path's table of lane
// kernels, so encoding a block allocates and looks up nothing.
class BlockEncoder {
 public:
  // Samples are scaled to -1 to 1 by 1 / this; the division is exact in a
  // double.
  static constexpr double kSampleScale = 32768.0;

  // path: the kernels the blocks run on, the fastest by default; every path
  // stores the same bytes. Throws std::bad_alloc when the transform cannot
  // be allocated, std::invalid_argument for a path the processor lacks.
  BlockEncoder(double redparam, double factor, KernelPath path = defaultKernelPath());

  // Scales the samples (at most 512 are taken) by 1/32768, fills the block
  // up to 512 values with zeros, applies the forward transform (unscaled,
  // kernel e^(+2 pi i j m / 512)), zeroes every coefficient whose magnitude
  // is below redparam * 10 (a magnitude equal to it passes; a threshold that
  // is not a number passes none) and quantises both parts of every
  // coefficient with the step factor.
  //
  // Fills block with the 512 real parts followed by the 512 imaginary parts,
  // each a little-endian int16, whatever the number of samples.
  //
  // Returns how many of the quantised parts (real and imaginary counted
  // apart) were limited to -32767 or 32767.
  int encodeBlock(std::span<const std::int16_t> samples,
                  std::span<std::uint8_t, packed::kBlockBytes> block) noexcept;

  // The encoder's front end alone, for a caller that looks at what the
  // quantiser is given (the step search): the samples scaled and filled up
  // as encodeBlock does, transformed by the stored transform. The 512
  // coefficients stay valid until the next call of either function.
  std::span<const Complex, packed::kBlockSize> transform(
      std::span<const std::int16_t> samples) noexcept;

  // True when coefficient c passes the threshold: encodeBlock quantises it,
  // where it zeroes one that does not pass.
  bool passesThreshold(Complex c) const noexcept {
    return extended::magnitudeAtLeast(c.re, c.im, threshold_);
  }

 private:
  // Puts the samples (512 at most), scaled, into the transform's input,
  // zeros after them.
  void load(std::span<const std::int16_t> samples) noexcept;

  double threshold_;
  double factor_;
  FFT fft_;                                       // runs on elements_
  const vector_transform::LaneKernels* kernels_;  // null on the scalar path
  // The samples scaled, straight from the caller's block; once transformed,
  // the coefficients.
  std::array<Complex, packed::kBlockSize> elements_{};
  // The estimate of the transform, real and imaginary parts apart.
  std::array<double, packed::kBlockSize> estimateRe_{};
  std::array<double, packed::kBlockSize> estimateIm_{};
};

}  // namespace spq
