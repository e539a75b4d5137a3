// The block encoder: one block of samples in, one stored block of the packed
// file out.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/packed_format.h"

namespace spq {

// Made once per run with the run's redparam and factor; owns its transform,
// the transform's input and its scratch, and keeps its path's table of lane
// kernels, so encoding a block allocates and looks up nothing.
class BlockEncoder {
 public:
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

 private:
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
