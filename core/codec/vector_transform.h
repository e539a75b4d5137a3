// The entry points of the vector transforms (fft_avx2.cpp, fft_avx512.cpp),
// for FFT::transform. They give the same bits as the scalar stages of
// fft.cpp and run only where kernel_path.h says that the processor can.
#pragma once

#include <cstdint>
#include <optional>

#include "complex.h"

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

// Transforms size elements of data in place: reordering, every stage, and
// for the inverse the division by size.
void transformAvx2(Complex* data, int size, const Tables& tables, bool inverse) noexcept;
void transformAvx512(Complex* data, int size, const Tables& tables, bool inverse) noexcept;

// The same transform of data in plain double arithmetic, its results' parts
// into re and im (size values each), data left as it is. Returns the
// largest magnitude of a part of data, or infinity where one is not a
// number.
double estimateAvx2(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                    double* im) noexcept;
double estimateAvx512(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                      double* im) noexcept;

// The stored values read off an estimate, for estimate_kernels.h: the same
// contracts, on four and on eight lanes.
std::optional<int> quantizeEstimatesAvx2(const double* re, const double* im, int count,
                                         double bound, double threshold, double step,
                                         std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept;
std::optional<int> quantizeEstimatesAvx512(const double* re, const double* im, int count,
                                           double bound, double threshold, double step,
                                           std::uint8_t* realBytes,
                                           std::uint8_t* imagBytes) noexcept;
std::optional<int> roundEstimatesAvx2(const double* re, int count, double bound, int limit,
                                      std::uint8_t* sampleBytes) noexcept;
std::optional<int> roundEstimatesAvx512(const double* re, int count, double bound, int limit,
                                        std::uint8_t* sampleBytes) noexcept;

}  // namespace spq::vector_transform
