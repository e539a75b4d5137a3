// The transform on four lanes of doubles (AVX2 and FMA). Only the functions
// of this file are compiled for those instructions; FFT::transform calls
// them only on a processor that has them.
#include <immintrin.h>

#include <cstdint>
#include <optional>

#include "complex.h"
#include "estimate_bound.h"
#include "vector_transform.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "estimate_kernels_impl.h"
#include "vector_lanes.h"
#include "vector_transform_impl.h"
#include "vector_transform_steps.h"

namespace spq::vector_transform {

namespace {

void run(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  transformSplit<lanes::Avx2>(data, size, tables, inverse);
}

double runEstimate(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                   double* im) noexcept {
  const double largest = largestPart<lanes::Avx2>(&data->re, 2 * size);
  if (largest <= kLargestEstimatePart)
    estimateSplit<lanes::Avx2>(data, size, tables, inverse, re, im);
  return largest;
}

std::optional<int> runQuantizeEstimates(const double* re, const double* im, int count, double bound,
                                        double threshold, double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept {
  return quantizeEstimatesOn<lanes::Avx2>(re, im, count, bound, threshold, step, realBytes,
                                          imagBytes);
}

std::optional<int> runRoundEstimates(const double* re, int count, double bound, int limit,
                                     std::uint8_t* sampleBytes) noexcept {
  return roundEstimatesOn<lanes::Avx2>(re, count, bound, limit, sampleBytes);
}

}  // namespace

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace spq::vector_transform {

void transformAvx2(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  run(data, size, tables, inverse);
}

double estimateAvx2(const Complex* data, int size, const Tables& tables, bool inverse, double* re,
                    double* im) noexcept {
  return runEstimate(data, size, tables, inverse, re, im);
}

std::optional<int> quantizeEstimatesAvx2(const double* re, const double* im, int count,
                                         double bound, double threshold, double step,
                                         std::uint8_t* realBytes,
                                         std::uint8_t* imagBytes) noexcept {
  return runQuantizeEstimates(re, im, count, bound, threshold, step, realBytes, imagBytes);
}

std::optional<int> roundEstimatesAvx2(const double* re, int count, double bound, int limit,
                                      std::uint8_t* sampleBytes) noexcept {
  return runRoundEstimates(re, count, bound, limit, sampleBytes);
}

}  // namespace spq::vector_transform
