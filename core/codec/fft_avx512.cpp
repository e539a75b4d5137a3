// The transform on eight lanes of doubles (AVX-512 F, VL and DQ) for the stages of
// half-width 8 and more, and on four (AVX2 and FMA) for the first three.
// Only the functions of this file are compiled for those instructions;
// FFT::transform calls them only on a processor that has them.
#include <immintrin.h>

#include <cstdint>
#include <optional>

#include "complex.h"
#include "estimate_bound.h"
#include "vector_transform.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif

#define SPQ_LANES_AVX512
#include "estimate_kernels_impl.h"
#include "vector_lanes.h"
#include "vector_transform_impl.h"
#include "vector_transform_steps.h"

namespace spq::vector_transform {

namespace {

// The wide-lane template is named inside the target region, so its code may use AVX-512. The
// unnamed namespace keeps this compiled copy private to the file, and outside callers come through
// transformAvx512.
void run(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  transformSplit<lanes::Avx512>(data, size, tables, inverse);
}

// The return value doubles as a status: when it is not at most kLargestEstimatePart, re and im
// have not been written, so a caller must compare it before reading them.
double runEstimate(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                   double* im) noexcept {
  // Scans the block as 2 * size consecutive doubles, so 512 elements give 1024 values. This relies
  // on Complex being exactly two doubles with re first.
  const double largest = largestPart<lanes::Avx512>(&data->re, 2 * size);
  // A NaN compares false here and so skips the transform, just as a part above the limit does.
  if (largest <= kLargestEstimatePart)
    estimateSplit<lanes::Avx512>(data, size, tables, inverse, re, im);
  return largest;
}

// Works on separate re and im arrays, the layout runEstimate writes, and hands an empty result on
// unchanged.
std::optional<int> runQuantizeEstimates(const double* re, const double* im, int count, double bound,
                                        double threshold, double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept {
  return quantizeEstimatesOn<lanes::Avx512>(re, im, count, bound, threshold, step, realBytes,
                                            imagBytes);
}

// Takes no imaginary parts, because a sample is rounded from the real part of an inverse result
// alone.
std::optional<int> runRoundEstimates(const double* re, int count, double bound, int limit,
                                     std::uint8_t* sampleBytes) noexcept {
  return roundEstimatesOn<lanes::Avx512>(re, count, bound, limit, sampleBytes);
}

}  // namespace

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace spq::vector_transform {

// Defined after the target options are popped, so this function itself is built for the base
// instruction set. Nothing here checks the processor; the caller must have done so.
void transformAvx512(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  run(data, size, tables, inverse);
}

double estimateAvx512(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                      double* im) noexcept {
  return runEstimate(data, size, tables, inverse, re, im);
}

std::optional<int> quantizeEstimatesAvx512(const double* re, const double* im, int count,
                                           double bound, double threshold, double step,
                                           std::uint8_t* realBytes,
                                           std::uint8_t* imagBytes) noexcept {
  return runQuantizeEstimates(re, im, count, bound, threshold, step, realBytes, imagBytes);
}

std::optional<int> roundEstimatesAvx512(const double* re, int count, double bound, int limit,
                                        std::uint8_t* sampleBytes) noexcept {
  return runRoundEstimates(re, count, bound, limit, sampleBytes);
}

}  // namespace spq::vector_transform
