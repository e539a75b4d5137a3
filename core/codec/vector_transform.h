// The entry points of the vector transforms (fft_avx2.cpp, fft_avx512.cpp),
// for FFT::transform. They give the same bits as the scalar stages of
// fft.cpp and run only where kernel_path.h says that the processor can.
#pragma once

#include <cstdint>

#include "complex.h"

namespace spq::vector_transform {

// The sizes that the vector transforms take (powers of two).
inline constexpr int kMinSize = 8;
inline constexpr int kMaxSize = 1024;

// What one direction of one size needs: the twiddles of the stage of
// half-width h at index h - 1 (real and imaginary parts apart), and
// reversed[k], the element that bit reversal brings to position k.
struct Tables {
  const double* twiddleRe;
  const double* twiddleIm;
  const std::int16_t* reversed;
};

// Transforms size elements of data in place: reordering, every stage, and
// for the inverse the division by size.
void transformAvx2(Complex* data, int size, const Tables& tables, bool inverse) noexcept;
void transformAvx512(Complex* data, int size, const Tables& tables, bool inverse) noexcept;

}  // namespace spq::vector_transform
