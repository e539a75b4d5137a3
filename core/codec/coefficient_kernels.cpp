#include "coefficient_kernels.h"

#include "coefficients_avx2.h"
#include "kernel_path.h"
#if defined(SPQ_VECTOR_PATHS)
#include "vector_transform.h"
#endif

namespace spq {
namespace {

// The kernels work on four values at a time, both vector paths alike.
bool vectorPath(int count) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  return count > 0 && count % 4 == 0 && kernelPath() != KernelPath::Scalar;
#else
  (void)count;
  return false;
#endif
}

}  // namespace

std::optional<int> quantizeCoefficients(const Complex* coefficients, int count, double threshold,
                                        double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  if (vectorPath(count)) {
    return coefficients_avx2::quantize(coefficients, count, threshold, step, realBytes, imagBytes);
  }
#else
  (void)coefficients, (void)threshold, (void)step, (void)realBytes, (void)imagBytes;
  (void)vectorPath(count);
#endif
  return std::nullopt;
}

bool dequantizeCoefficients(const std::int16_t* stored, int count, double factor,
                            Complex* elements) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  if (vectorPath(count)) return coefficients_avx2::dequantize(stored, count, factor, elements);
#else
  (void)stored, (void)factor, (void)elements;
  (void)vectorPath(count);
#endif
  return false;
}

std::optional<int> roundToSamples(const Complex* elements, int count, int limit,
                                  std::uint8_t* sampleBytes) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  if (vectorPath(count)) return coefficients_avx2::round(elements, count, limit, sampleBytes);
#else
  (void)elements, (void)limit, (void)sampleBytes;
  (void)vectorPath(count);
#endif
  return std::nullopt;
}

std::optional<int> quantizeEstimates(const double* re, const double* im, int count, double bound,
                                     double threshold, double step, std::uint8_t* realBytes,
                                     std::uint8_t* imagBytes) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  const vector_transform::LaneKernels* lanes = vector_transform::laneKernels(kernelPath());
  if (lanes != nullptr && count % 8 == 0)
    return lanes->quantizeEstimates(re, im, count, bound, threshold, step, realBytes, imagBytes);
#else
  (void)re, (void)im, (void)count, (void)bound, (void)threshold, (void)step, (void)realBytes,
      (void)imagBytes;
#endif
  return std::nullopt;
}

std::optional<int> roundEstimates(const double* re, int count, double bound, int limit,
                                  std::uint8_t* sampleBytes) noexcept {
#if defined(SPQ_VECTOR_PATHS)
  const vector_transform::LaneKernels* lanes = vector_transform::laneKernels(kernelPath());
  if (lanes != nullptr && count % 8 == 0)
    return lanes->roundEstimates(re, count, bound, limit, sampleBytes);
#else
  (void)re, (void)count, (void)bound, (void)limit, (void)sampleBytes;
#endif
  return std::nullopt;
}

}  // namespace spq
