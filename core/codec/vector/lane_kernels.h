// The entry points of the vector transforms (lane_kernels_avx2.cpp,
// lane_kernels_avx512.cpp, lane_kernels_neon.cpp, lane_kernels_portable.cpp),
// for FFT::transform. They give the same bits as the scalar stages of
// fft.cpp and run only where kernel_path.h says that the processor can.
#pragma once

#include <cstdint>
#include <optional>

#include "codec/dequantize.h"
#include "codec/extended_complex.h"
#include "codec/kernel_path.h"

namespace spq::vector_transform {

// The sizes that the vector transforms take (powers of two).
inline constexpr int kMinSize = 8;
inline constexpr int kMaxSize = 1024;

// What one direction of one size needs: the twiddles of the stage of
// half-width h at index h - 1 (real and imaginary parts apart), and
// reversed[k], the element that bit reversal brings to position k; and
// the estimate's bound (estimate_bound.h) for this size and direction.
struct Tables {
  const double* twiddleRe;
  const double* twiddleIm;
  const std::int16_t* reversed;
  double estimateBound;
};

// What runs on one instruction set's lanes (one table in each of the four
// lane_kernels_*.cpp files).
struct LaneKernels {
  // The lanes of the per-coefficient kernels: their counts are multiples of it.
  int width;
  // Transforms size elements of data in place: reordering, every stage, and
  // for the inverse the division by size. Null where the lanes cannot give
  // the stored values (the portable lanes).
  void (*transform)(Complex* data, int size, const Tables& tables, bool inverse) noexcept;
  // The same transform of data in plain double arithmetic, its results'
  // parts into re and im (size values each), data left as it is. Returns
  // the largest magnitude of a part of data, or NaN where one is not a
  // number; where it is too large for the estimate's bound, re and im are
  // left as they are.
  double (*estimate)(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                     double* im) noexcept;
  // The stored values read off an estimate, as quantizeEstimates and
  // roundEstimates of coefficient_kernels.h say.
  std::optional<int> (*quantizeEstimates)(const double* re, const double* im, int count,
                                          double bound, double threshold, double step,
                                          std::uint8_t* realBytes,
                                          std::uint8_t* imagBytes) noexcept;
  std::optional<int> (*roundEstimates)(const double* re, int count, double bound, int limit,
                                       std::uint8_t* sampleBytes) noexcept;
  // The exact per-coefficient work on the stored transform, as
  // quantizeCoefficients, dequantizeCoefficients and roundToSamples of
  // coefficient_kernels.h say; quantizeCoefficients null where the lanes
  // cannot decide it (the portable lanes).
  std::optional<int> (*quantizeCoefficients)(const Complex* coefficients, int count,
                                             double threshold, double step, std::uint8_t* realBytes,
                                             std::uint8_t* imagBytes) noexcept;
  bool (*dequantizeCoefficients)(const std::int16_t* stored, int count, double factor,
                                 Restore restore, Complex* elements) noexcept;
  std::optional<int> (*roundToSamples)(const Complex* elements, int count, int limit,
                                       std::uint8_t* sampleBytes) noexcept;
};

// Two lanes of plain doubles on every processor, without the transform
// and the encoder's exact quantisation (null there).
extern const LaneKernels kPortableKernels;
#if defined(SPQ_NEON_VECTOR_PATHS)
// Two lanes of doubles in NEON registers (aarch64), with fused products;
// run only where neonProductsFused says that they are.
extern const LaneKernels kNeonKernels;
bool neonProductsFused() noexcept;
#endif
#if defined(SPQ_X86_VECTOR_PATHS)
// Four lanes of doubles (AVX2 and FMA), and eight (AVX-512 F, VL and DQ).
extern const LaneKernels kAvx2Kernels;
extern const LaneKernels kAvx512Kernels;
#endif

// The kernels of path, or null for the scalar path.
const LaneKernels* laneKernels(KernelPath path) noexcept;

}  // namespace spq::vector_transform
