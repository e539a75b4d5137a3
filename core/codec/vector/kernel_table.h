// The table of what runs on one instruction set's lanes (LaneKernels of
// lane_kernels.h), from the templates of butterflies.h,
// stages.h, estimate_decisions.h and coefficient_lanes.h. Included last by
// each of lane_kernels_avx2.cpp, lane_kernels_avx512.cpp, lane_kernels_neon.cpp
// and lane_kernels_portable.cpp (the first two inside their target pragma), so
// that every function here is compiled for that instruction set.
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

  static std::optional<int> quantizeCoefficients(const Complex* coefficients, int count,
                                                 double threshold, double step,
                                                 std::uint8_t* realBytes,
                                                 std::uint8_t* imagBytes) noexcept {
    return quantizeCoefficientsOn<V>(coefficients, count, threshold, step, realBytes, imagBytes);
  }

  static bool dequantizeCoefficients(const std::int16_t* stored, int count, double factor,
                                     Restore restore, Complex* elements) noexcept {
    return dequantizeCoefficientsOn<V>(stored, count, factor, restore, elements);
  }

  static std::optional<int> roundToSamples(const Complex* elements, int count, int limit,
                                           std::uint8_t* sampleBytes) noexcept {
    return roundToSamplesOn<V>(elements, count, limit, sampleBytes);
  }

  // The transform and the encoder's exact quantisation only on lanes with
  // fused products; elsewhere the table leaves them to the scalar operations.
  static constexpr auto transformEntry() {
    if constexpr (V::kFused) {
      return &transform;
    } else {
      return static_cast<decltype(&transform)>(nullptr);
    }
  }
  static constexpr auto quantizeCoefficientsEntry() {
    if constexpr (V::kFused) {
      return &quantizeCoefficients;
    } else {
      return static_cast<decltype(&quantizeCoefficients)>(nullptr);
    }
  }

  static constexpr LaneKernels kTable = {V::kLanes,
                                         transformEntry(),
                                         &estimate,
                                         &quantizeEstimates,
                                         &roundEstimates,
                                         quantizeCoefficientsEntry(),
                                         &dequantizeCoefficients,
                                         &roundToSamples};
};

}  // namespace
}  // namespace spq::vector_transform
