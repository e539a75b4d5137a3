// Turns one stored block of a packed file back into Samples.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/dequantize.h"
#include "codec/fft.h"
#include "codec/kernel_path.h"
#include "codec/packed_format.h"

namespace spq {

// Bytes of the 512 Samples of one decoded block.
inline constexpr int kDecodedBlockBytes = 2 * packed::kBlockSize;

// Made once per run with the packed file's factor; owns its transform and
// the transform's input and keeps its path's table of lane kernels, so
// decoding a block allocates and looks up nothing.
class BlockDecoder {
 public:
  // factor is taken as it comes; a NaN, infinite or huge one gives saturated
  // or zero Samples. path: the kernels the blocks run on, the fastest by
  // default; every path gives the same Samples. restore: where each stored
  // value is put within its cell (dequantize.h). Throws std::bad_alloc when
  // the transform cannot be allocated, std::invalid_argument for a path the
  // processor lacks.
  explicit BlockDecoder(double factor, KernelPath path = defaultKernelPath(),
                        Restore restore = Restore::Standard);

  // Decodes one block: coefficient i is (dequantize(coefficients[i], factor,
  // restore), the same of coefficients[512 + i]); the block's Samples are
  // the real parts of their inverse transform (scaled by 1/512) at full
  // scale 32768, each rounded by roundToSample, stored into samples as
  // little-endian int16.
  //
  // Returns how many of the first count Samples (those the caller keeps) were
  // saturated to the 16-bit range.
  int decodeBlock(std::span<const std::int16_t, packed::kBlockValues> coefficients,
                  std::span<std::uint8_t, kDecodedBlockBytes> samples, int count) noexcept;

 private:
  double factor_;
  Restore restore_;
  FFT fft_;                                       // runs on elements_
  const vector_transform::LaneKernels* kernels_;  // null on the scalar path
  // The coefficients dequantised, straight from the caller's block; once
  // transformed, the Samples before rounding.
  std::array<Complex, packed::kBlockSize> elements_{};
  // The estimate of the inverse transform, real and imaginary parts apart.
  std::array<double, packed::kBlockSize> estimateRe_{};
  std::array<double, packed::kBlockSize> estimateIm_{};
};

}  // namespace spq
