// The stored values of a block read off the estimate of its transform, lane
// by lane: included by lane_kernels_avx2.cpp and lane_kernels_avx512.cpp after their target
// pragma, with the lane types of x86_lanes.h.
//
// The estimate lies within a bound of the stored transform in every part
// (estimate_bound.h). Every operation after the transform is monotonic in
// the value it takes: the magnitude test in each part's magnitude, the
// quantiser's truncated quotient, the decoder's floor(r * 32768 + 0.5). So
// where the lowest and the highest value the stored part can take give the
// same result, with margins for the roundings on both sides, that result
// is the stored one. A block with one lane left undecided is done again by
// the stored transform.
#pragma once

#include <cstdint>
#include <optional>

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// The stored parts of count coefficients (a multiple of the lanes) whose
// estimates are re[i], im[i]: 0 below the threshold, else each part's
// quantised value, as 16-bit little-endian integers into realBytes and
// imagBytes. Returns how many parts were limited, or nothing where one
// coefficient is not decided.
template <class V>
inline std::optional<int> quantizeEstimatesOn(const double* re, const double* im, int count,
                                              double bound, double threshold, double step,
                                              std::uint8_t* realBytes, std::uint8_t* imagBytes) {
  if (!(step >= kSmallestStep && step <= kLargestStep)) return std::nullopt;
  // sqrt(re^2 + im^2) >= threshold holds for every number where threshold <= 0.
  const bool everyPasses = threshold <= 0;
  if (!everyPasses && !(threshold >= kSmallestThreshold && threshold <= kLargestThreshold)) {
    return std::nullopt;
  }
  const double square = threshold * threshold;
  const Doubles<V> passAbove = V::set1(square * (1 + kSquareMargin));
  const Doubles<V> failBelow = V::set1(square * (1 - kSquareMargin));
  const Doubles<V> reciprocal = V::set1(1 / step);
  const Doubles<V> down = V::set1(1 - kQuotientMargin);
  const Doubles<V> up = V::set1(1 + kQuotientMargin);
  const Doubles<V> reach = V::set1(bound);
  const Doubles<V> zero = V::set1(0.0);
  const Doubles<V> cap = V::set1(kQuantizeCap);
  int limited = 0;
  for (int k = 0; k < count; k += V::kLanes) {
    const Doubles<V> valueRe = V::load(re + k);
    const Doubles<V> valueIm = V::load(im + k);
    // The range of each stored part's magnitude, |value| -+ span: the bound
    // grown by 2^-50 (|value| + bound), so that the rounded difference and
    // sum still enclose |value| -+ bound (the difference is exact where span
    // is near |value|, and negative ends become 0).
    const Doubles<V> magnitudeRe = V::abs(valueRe);
    const Doubles<V> magnitudeIm = V::abs(valueIm);
    const Doubles<V> spanRe = V::mulAdd(V::add(magnitudeRe, reach), V::set1(kSpanMargin), reach);
    const Doubles<V> spanIm = V::mulAdd(V::add(magnitudeIm, reach), V::set1(kSpanMargin), reach);
    const Doubles<V> lowRe = V::max(V::sub(magnitudeRe, spanRe), zero);
    const Doubles<V> highRe = V::add(magnitudeRe, spanRe);
    const Doubles<V> lowIm = V::max(V::sub(magnitudeIm, spanIm), zero);
    const Doubles<V> highIm = V::add(magnitudeIm, spanIm);
    Mask<V> pass = V::every();
    Mask<V> fail = V::none();
    if (!everyPasses) {
      pass = V::atLeast(V::mulAdd(lowRe, lowRe, V::mul(lowIm, lowIm)), passAbove);
      fail = V::less(V::mulAdd(highRe, highRe, V::mul(highIm, highIm)), failBelow);
    }
    if (V::bits(fail) == V::kAll) {
      // Every one below the threshold, as most are: stored as 0.
      V::storeInt16(realBytes + 2 * k, zero);
      V::storeInt16(imagBytes + 2 * k, zero);
      continue;
    }
    // The truncated quotients at both ends, 32768 standing for every larger one.
    const Doubles<V> fewestRe = V::min(V::floor(V::mul(V::mul(lowRe, reciprocal), down)), cap);
    const Doubles<V> mostRe = V::min(V::floor(V::mul(V::mul(highRe, reciprocal), up)), cap);
    const Doubles<V> fewestIm = V::min(V::floor(V::mul(V::mul(lowIm, reciprocal), down)), cap);
    const Doubles<V> mostIm = V::min(V::floor(V::mul(V::mul(highIm, reciprocal), up)), cap);
    // Settled: below the threshold, or quantised to 0 in both parts whatever
    // the test says, or above it with each part's quotient known.
    const Mask<V> bothZero = V::both(V::equal(mostRe, zero), V::equal(mostIm, zero));
    const Mask<V> partsKnown = V::both(V::equal(fewestRe, mostRe), V::equal(fewestIm, mostIm));
    const Mask<V> settled = V::either(V::either(fail, bothZero), V::both(pass, partsKnown));
    if (V::bits(settled) != V::kAll) return std::nullopt;
    // A stored part takes its value's sign: a quotient of 1 or more means a
    // value farther from 0 than the bound.
    const Doubles<V> keptRe = V::select(zero, V::min(fewestRe, V::set1(kQuantizeLimit)), pass);
    const Doubles<V> keptIm = V::select(zero, V::min(fewestIm, V::set1(kQuantizeLimit)), pass);
    V::storeInt16(realBytes + 2 * k, V::select(keptRe, V::neg(keptRe), V::less(valueRe, zero)));
    V::storeInt16(imagBytes + 2 * k, V::select(keptIm, V::neg(keptIm), V::less(valueIm, zero)));
    limited += countLanes(V::bits(V::both(pass, V::equal(fewestRe, cap)))) +
               countLanes(V::bits(V::both(pass, V::equal(fewestIm, cap))));
  }
  return limited;
}

// The Samples of count results (a multiple of the lanes) whose real parts'
// estimates are re[i], as 16-bit little-endian integers into sampleBytes.
// Returns how many of the first limit saturated, or nothing where one
// Sample is not decided.
template <class V>
inline std::optional<int> roundEstimatesOn(const double* re, int count, double bound, int limit,
                                           std::uint8_t* sampleBytes) {
  // In units of a Sample: r * 32768 is exact, and so is the bound's product.
  const Doubles<V> reach = V::set1(bound * kFullScale);
  const Doubles<V> slack = V::set1(bound * kFullScale + 2);
  const Doubles<V> half = V::set1(0.5);
  const Doubles<V> lowest = V::set1(-32769.0);
  const Doubles<V> highest = V::set1(32768.0);
  int saturated = 0;
  for (int k = 0; k < count; k += V::kLanes) {
    const Doubles<V> scaled = V::mul(V::load(re + k), V::set1(kFullScale));
    const Doubles<V> margin = V::mul(V::add(V::abs(scaled), slack), V::set1(kSampleMargin));
    // floor(r * 32768 + 0.5) at both ends, -32769 and 32768 standing for
    // every saturated one.
    const Doubles<V> low = V::floor(V::sub(V::add(V::sub(scaled, reach), half), margin));
    const Doubles<V> high = V::floor(V::add(V::add(V::add(scaled, reach), half), margin));
    const Doubles<V> fewest = V::min(V::max(low, lowest), highest);
    const Doubles<V> most = V::min(V::max(high, lowest), highest);
    if (V::bits(V::equal(fewest, most)) != V::kAll) return std::nullopt;
    const Doubles<V> sample = V::min(V::max(fewest, V::set1(-32768.0)), V::set1(32767.0));
    V::storeInt16(sampleBytes + 2 * k, sample);
    const int inLimit = limit - k;
    if (inLimit > 0) {
      const unsigned counted = inLimit >= V::kLanes ? V::kAll : (1u << inLimit) - 1;
      saturated += countLanes(V::bits(V::notEqualOrNaN(sample, fewest)) & counted);
    }
  }
  return saturated;
}

}  // namespace
}  // namespace spq::vector_transform
