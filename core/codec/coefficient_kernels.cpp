/*
 * Hands work on whole blocks to the vector kernels of a path, or tells the caller that it must do
 * the work another way. Each operation has two forms: one takes a kernel table, the other takes a
 * KernelPath, looks up its table and calls the first. An empty optional or false means declined;
 * the block encoder and decoder then go on to their scalar loops or, after an estimate, to the
 * stored transform.
 */
#include "codec/coefficient_kernels.h"

#include "codec/vector/lane_kernels.h"

namespace spq {

namespace {

// kernels where they take count values, else null.
const LaneKernels* usable(const LaneKernels* kernels, int count) noexcept {
  // The null test must stay first, since width is read through the pointer. Kernels take full
  // lanes only: with a width of 4, 512 values pass and 510 are refused for the 2 left over. A
  // count of 0 is declined too, and does not yield a result of 0.
  if (kernels == nullptr || count <= 0 || count % kernels->width != 0) return nullptr;
  return kernels;
}

}  // namespace

std::optional<int> quantizeCoefficients(const LaneKernels* kernels, const Complex* coefficients,
                                        int count, double threshold, double step,
                                        std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept {
  kernels = usable(kernels, count);
  // A table may lack this one kernel, so its entry is tested as well. The other four are called
  // untested and must be set in every table.
  if (kernels == nullptr || kernels->quantizeCoefficients == nullptr) return std::nullopt;
  return kernels->quantizeCoefficients(coefficients, count, threshold, step, realBytes, imagBytes);
}

bool dequantizeCoefficients(const LaneKernels* kernels, const std::int16_t* stored, int count,
                            double factor, Restore restore, Complex* elements) noexcept {
  kernels = usable(kernels, count);
  // False comes from an unusable table or from the kernel itself. In both cases decodeBlock fills
  // every element again, so nothing has to be undone.
  return kernels != nullptr &&
         kernels->dequantizeCoefficients(stored, count, factor, restore, elements);
}

std::optional<int> roundToSamples(const LaneKernels* kernels, const Complex* elements, int count,
                                  int limit, std::uint8_t* sampleBytes) noexcept {
  kernels = usable(kernels, count);
  if (kernels == nullptr) return std::nullopt;
  // Unlike count, limit is passed on unchecked; decodeBlock clamps it to 0 to 512 beforehand.
  return kernels->roundToSamples(elements, count, limit, sampleBytes);
}

std::optional<int> quantizeEstimates(const LaneKernels* kernels, const double* re, const double* im,
                                     int count, double bound, double threshold, double step,
                                     std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept {
  kernels = usable(kernels, count);
  if (kernels == nullptr) return std::nullopt;
  // The kernel may itself return empty; encodeBlock then transforms the block and quantises it
  // anew. A result of 0 is a full success with nothing limited, so callers must test the optional
  // and not the number.
  return kernels->quantizeEstimates(re, im, count, bound, threshold, step, realBytes, imagBytes);
}

std::optional<int> roundEstimates(const LaneKernels* kernels, const double* re, int count,
                                  double bound, int limit, std::uint8_t* sampleBytes) noexcept {
  kernels = usable(kernels, count);
  if (kernels == nullptr) return std::nullopt;
  return kernels->roundEstimates(re, count, bound, limit, sampleBytes);
}

std::optional<int> quantizeCoefficients(KernelPath path, const Complex* coefficients, int count,
                                        double threshold, double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept {
  // The lookup yields a pointer, which selects the table form above and not this function again.
  return quantizeCoefficients(vector_transform::laneKernels(path), coefficients, count, threshold,
                              step, realBytes, imagBytes);
}

bool dequantizeCoefficients(KernelPath path, const std::int16_t* stored, int count, double factor,
                            Restore restore, Complex* elements) noexcept {
  return dequantizeCoefficients(vector_transform::laneKernels(path), stored, count, factor, restore,
                                elements);
}

std::optional<int> roundToSamples(KernelPath path, const Complex* elements, int count, int limit,
                                  std::uint8_t* sampleBytes) noexcept {
  return roundToSamples(vector_transform::laneKernels(path), elements, count, limit, sampleBytes);
}

std::optional<int> quantizeEstimates(KernelPath path, const double* re, const double* im, int count,
                                     double bound, double threshold, double step,
                                     std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept {
  return quantizeEstimates(vector_transform::laneKernels(path), re, im, count, bound, threshold,
                           step, realBytes, imagBytes);
}

std::optional<int> roundEstimates(KernelPath path, const double* re, int count, double bound,
                                  int limit, std::uint8_t* sampleBytes) noexcept {
  // The table is looked up at every call. BlockDecoder and BlockEncoder look it up once, in their
  // constructors, and use the table forms.
  return roundEstimates(vector_transform::laneKernels(path), re, count, bound, limit, sampleBytes);
}

}  // namespace spq
