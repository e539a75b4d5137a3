// The table of what runs on one instruction set's lanes (LaneKernels of
// vector_transform.h), from the templates of vector_transform_impl.h,
// vector_transform_steps.h and estimate_kernels_impl.h. Included last by
// fft_avx2.cpp and fft_avx512.cpp, inside their target pragma, so that every
// function here is compiled for that instruction set.
#pragma once

#include <cstdint>
#include <optional>

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

template <class V>
struct KernelsOn {
  static void transform(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
    transformSplit<V>(data, size, tables, inverse);
  }

  static double estimate(const Complex* data, int size, const Tables& tables, bool inverse,
                         double* re, double* im) noexcept {
    return estimateSplit<V>(data, size, tables, inverse, re, im);
  }

  static std::optional<int> quantizeEstimates(const double* re, const double* im, int count,
                                              double bound, double threshold, double step,
                                              std::uint8_t* realBytes,
                                              std::uint8_t* imagBytes) noexcept {
    return quantizeEstimatesOn<V>(re, im, count, bound, threshold, step, realBytes, imagBytes);
  }

  static std::optional<int> roundEstimates(const double* re, int count, double bound, int limit,
                                           std::uint8_t* sampleBytes) noexcept {
    return roundEstimatesOn<V>(re, count, bound, limit, sampleBytes);
  }

  static constexpr LaneKernels kTable = {&transform, &estimate, &quantizeEstimates,
                                         &roundEstimates};
};

}  // namespace
}  // namespace spq::vector_transform
