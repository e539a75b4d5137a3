#include "coefficient_kernels.h"

#include "vector/lane_kernels.h"

namespace spq {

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
  if (kernels == nullptr || kernels->quantizeCoefficients == nullptr) return std::nullopt;
  return kernels->quantizeCoefficients(coefficients, count, threshold, step, realBytes, imagBytes);
}

bool dequantizeCoefficients(KernelPath path, const std::int16_t* stored, int count, double factor,
                            Restore restore, Complex* elements) noexcept {
  const auto* kernels = kernelsFor(path, count);
  return kernels != nullptr &&
         kernels->dequantizeCoefficients(stored, count, factor, restore, elements);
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

}  // namespace spq
