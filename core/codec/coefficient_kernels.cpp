#include "coefficient_kernels.h"

#if defined(SPQ_VECTOR_PATHS)
#include "vector/lane_kernels.h"
#endif

namespace spq {

#if defined(SPQ_VECTOR_PATHS)
namespace {

// The kernels of path where they take count values, else null.
const vector_transform::LaneKernels* kernelsFor(KernelPath path, int count) noexcept {
  const vector_transform::LaneKernels* kernels = vector_transform::laneKernels(path);
  if (kernels == nullptr || count <= 0 || count % kernels->width != 0) return nullptr;
  return kernels;
}

}  // namespace

std::optional<int> quantizeCoefficients(KernelPath path, const Complex* coefficients, int count,
                                        double threshold, double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept {
  const auto* kernels = kernelsFor(path, count);
  if (kernels == nullptr) return std::nullopt;
  return kernels->quantizeCoefficients(coefficients, count, threshold, step, realBytes, imagBytes);
}

bool dequantizeCoefficients(KernelPath path, const std::int16_t* stored, int count, double factor,
                            Complex* elements) noexcept {
  const auto* kernels = kernelsFor(path, count);
  return kernels != nullptr && kernels->dequantizeCoefficients(stored, count, factor, elements);
}

std::optional<int> roundToSamples(KernelPath path, const Complex* elements, int count, int limit,
                                  std::uint8_t* sampleBytes) noexcept {
  const auto* kernels = kernelsFor(path, count);
  if (kernels == nullptr) return std::nullopt;
  return kernels->roundToSamples(elements, count, limit, sampleBytes);
}

std::optional<int> quantizeEstimates(KernelPath path, const double* re, const double* im, int count,
                                     double bound, double threshold, double step,
                                     std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept {
  const auto* kernels = kernelsFor(path, count);
  if (kernels == nullptr) return std::nullopt;
  return kernels->quantizeEstimates(re, im, count, bound, threshold, step, realBytes, imagBytes);
}

std::optional<int> roundEstimates(KernelPath path, const double* re, int count, double bound,
                                  int limit, std::uint8_t* sampleBytes) noexcept {
  const auto* kernels = kernelsFor(path, count);
  if (kernels == nullptr) return std::nullopt;
  return kernels->roundEstimates(re, count, bound, limit, sampleBytes);
}

#else
// No lane kernels in this build: every path is the scalar one.

std::optional<int> quantizeCoefficients(KernelPath, const Complex*, int, double, double,
                                        std::uint8_t*, std::uint8_t*) noexcept {
  return std::nullopt;
}

bool dequantizeCoefficients(KernelPath, const std::int16_t*, int, double, Complex*) noexcept {
  return false;
}

std::optional<int> roundToSamples(KernelPath, const Complex*, int, int, std::uint8_t*) noexcept {
  return std::nullopt;
}

std::optional<int> quantizeEstimates(KernelPath, const double*, const double*, int, double, double,
                                     double, std::uint8_t*, std::uint8_t*) noexcept {
  return std::nullopt;
}

std::optional<int> roundEstimates(KernelPath, const double*, int, double, int,
                                  std::uint8_t*) noexcept {
  return std::nullopt;
}
#endif

}  // namespace spq
