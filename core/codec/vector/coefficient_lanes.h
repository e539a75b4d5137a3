// The exact per-coefficient work of the block encoder and decoder on the
// lanes of one instruction set (coefficient_kernels.h says what each gives).
// Included by lane_kernels_avx2.cpp and lane_kernels_avx512.cpp after their target pragma,
// with the lane types of x86_lanes.h and the sums' test of
// butterflies.h. As in the transform, a lane takes the double
// result where the error-free remainder shows that the 64-bit-significand
// evaluation lands on the same value, and is done again by the scalar
// operations (quantize.h, extended_arithmetic.h) where it might not.
//
// It includes nothing itself: what it uses (<cmath>, le_bytes.h, quantize.h,
// extended_arithmetic.h, dequantize.h) comes before the pragma, so that no
// function of those headers is compiled for that target and shared with the
// rest.
#pragma once

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// quantize(value, step) of quantize.h on the lanes: the quotient's
// magnitude truncated and limited to 32767, with value's sign (0 for a value
// that is not above 0 and rounds to 0). ok: the lanes decided; limited: the
// lanes whose quotient was 32768 or more.
template <class V>
[[gnu::always_inline]] inline Doubles<V> quantizeLanes(Doubles<V> value, Doubles<V> step,
                                                       Doubles<V> inverseStep, Mask<V>& ok,
                                                       Mask<V>& limited) {
  const Doubles<V> magnitude = V::abs(value);
  // The quotient by the reciprocal and one correction (nearly always the
  // rounded quotient; where not, the test below leaves the lane undecided).
  const Doubles<V> estimate = V::mul(magnitude, inverseStep);
  const Doubles<V> d = V::fmadd(V::fnmadd(estimate, step, magnitude), inverseStep, estimate);
  // magnitude = d step + remainder exactly; the exact quotient is d + remainder / step.
  const Doubles<V> remainder = V::fnmadd(d, step, magnitude);
  // Only quotients from 0.5 to 32768 can truncate differently when they
  // differ in the last place: below, both truncate to 0; above, both limit.
  const Mask<V> outside = V::either(V::less(d, V::set1(0.5)), V::less(V::set1(kQuantizeCap), d));
  ok = V::either(outside, sumDecided<V>(d, V::mul(remainder, inverseStep)));
  const Doubles<V> whole = V::floor(d);
  limited = V::less(V::set1(kQuantizeLimit), whole);
  const Doubles<V> kept = V::min(whole, V::set1(kQuantizeLimit));
  return V::select(V::neg(kept), kept, V::less(V::set1(0.0), value));
}

template <class V>
inline std::optional<int> quantizeCoefficientsOn(const Complex* coefficients, int count,
                                                 double threshold, double step,
                                                 std::uint8_t* realBytes, std::uint8_t* imagBytes) {
  const Doubles<V> zero = V::set1(0.0);
  if (std::isnan(threshold)) {
    // Nothing passes: every part is stored as 0.
    for (int k = 0; k < count; k += V::kLanes) {
      V::storeInt16(realBytes + 2 * k, zero);
      V::storeInt16(imagBytes + 2 * k, zero);
    }
    return 0;
  }
  const bool everyNumberPasses = threshold <= 0;
  if (!everyNumberPasses && !(threshold >= kSmallestThreshold && threshold <= kLargestThreshold)) {
    return std::nullopt;
  }
  if (!(step >= kSmallestStep && step <= kLargestStep)) return std::nullopt;

  const Doubles<V> steps = V::set1(step);
  const Doubles<V> inverseStep = V::set1(1.0 / step);
  const double square = threshold * threshold;
  const Doubles<V> passAbove = V::set1(square * (1.0 + kMagnitudeMargin));
  const Doubles<V> failBelow = V::set1(square * (1.0 - kMagnitudeMargin));
  int limited = 0;
  for (int k = 0; k < count; k += V::kLanes) {
    Doubles<V> re;
    Doubles<V> im;
    V::loadSplit(coefficients + k, re, im);
    const Doubles<V> q = V::fmadd(re, re, V::mul(im, im));
    Mask<V> pass;
    Mask<V> magnitudeDecided;
    if (everyNumberPasses) {
      // sqrt of a sum of squares is at least 0 unless a part is not a number.
      pass = V::equal(q, q);
      magnitudeDecided = V::every();
    } else {
      pass = V::both(V::atLeast(q, passAbove), V::less(q, V::set1(INFINITY)));
      magnitudeDecided = V::either(pass, V::less(q, failBelow));
    }
    const Mask<V> below = V::butNot(magnitudeDecided, pass);
    if (V::bits(below) == V::kAll) {
      // Every one below the threshold, as most are: stored as 0.
      V::storeInt16(realBytes + 2 * k, zero);
      V::storeInt16(imagBytes + 2 * k, zero);
      continue;
    }
    Mask<V> reOk;
    Mask<V> imOk;
    Mask<V> reLimited;
    Mask<V> imLimited;
    const Doubles<V> storedRe = quantizeLanes<V>(re, steps, inverseStep, reOk, reLimited);
    const Doubles<V> storedIm = quantizeLanes<V>(im, steps, inverseStep, imOk, imLimited);
    // A coefficient that fails the test is stored as 0 without its quotients.
    V::storeInt16(realBytes + 2 * k, V::select(zero, storedRe, pass));
    V::storeInt16(imagBytes + 2 * k, V::select(zero, storedIm, pass));

    const unsigned done = V::bits(V::both(magnitudeDecided, V::either(below, V::both(reOk, imOk))));
    limited += countLanes(V::bits(V::both(pass, reLimited)) & done) +
               countLanes(V::bits(V::both(pass, imLimited)) & done);
    if (done != V::kAll) [[unlikely]] {
      for (int l = 0; l < V::kLanes; ++l) {
        if ((done & (1u << l)) != 0) continue;
        const int i = k + l;
        std::int16_t partRe = 0;
        std::int16_t partIm = 0;
        limited += quantizeCoefficient(coefficients[i], threshold, step, partRe, partIm);
        writeLE16(realBytes + 2 * i, partRe);
        writeLE16(imagBytes + 2 * i, partIm);
      }
    }
  }
  return limited;
}

// restoredMultiple(stored, Restore::Midpoint) of dequantize.h on the
// lanes: +-0.5 added to the values from 1 to 32766 in magnitude, the others
// left as they are. Exact.
template <class V>
[[gnu::always_inline]] inline Doubles<V> midpointLanes(Doubles<V> stored) {
  const Doubles<V> zero = V::set1(0.0);
  const Doubles<V> magnitude = V::abs(stored);
  const Mask<V> inside =
      V::both(V::less(zero, magnitude), V::less(magnitude, V::set1(kQuantizeLimit)));
  const Doubles<V> half = V::select(zero, V::set1(0.5), inside);
  return V::add(stored, V::select(V::neg(half), half, V::less(zero, stored)));
}

template <class V>
inline bool dequantizeCoefficientsOn(const std::int16_t* stored, int count, double factor,
                                     Restore restore, Complex* elements) {
  const double size = std::fabs(factor);
  if (factor != 0 && !(size >= kSmallestStep && size <= kLargestStep)) return false;
  const bool midpoint = restore == Restore::Midpoint;
  const Doubles<V> f = V::set1(factor);
  for (int k = 0; k < count; k += V::kLanes) {
    Doubles<V> multipleRe = V::loadInt16(stored + k);
    Doubles<V> multipleIm = V::loadInt16(stored + count + k);
    if (midpoint) {
      multipleRe = midpointLanes<V>(multipleRe);
      multipleIm = midpointLanes<V>(multipleIm);
    }
    // The multiples have at most 16 significant bits (the midpoints as the
    // integers), so their products with a double have at most 69 bits and
    // their error terms are exact.
    const Doubles<V> re = V::mul(multipleRe, f);
    const Doubles<V> im = V::mul(multipleIm, f);
    const Mask<V> ok = V::both(sumDecided<V>(re, V::productError(multipleRe, f, re)),
                               sumDecided<V>(im, V::productError(multipleIm, f, im)));
    V::storeJoined(elements + k, re, im);
    const unsigned done = V::bits(ok);
    if (done != V::kAll) [[unlikely]] {
      for (int l = 0; l < V::kLanes; ++l) {
        if ((done & (1u << l)) != 0) continue;
        const int i = k + l;
        elements[i] = {dequantize(stored[i], factor, restore),
                       dequantize(stored[count + i], factor, restore)};
      }
    }
  }
  return true;
}

template <class V>
inline std::optional<int> roundToSamplesOn(const Complex* elements, int count, int limit,
                                           std::uint8_t* sampleBytes) {
  // r * 32768 is exact in a double (or beyond the double range, where the
  // Sample saturates either way), and adding 0.5 is exact below 2^52, where
  // every value that does not saturate lies: so the double evaluation gives
  // the Sample of the extended one for every r, and no lane is done again.
  const Doubles<V> lowest = V::set1(kLowestSample);
  const Doubles<V> highest = V::set1(kHighestSample);
  int saturated = 0;
  for (int k = 0; k < count; k += V::kLanes) {
    Doubles<V> re;
    Doubles<V> im;
    V::loadSplit(elements + k, re, im);
    const Doubles<V> t = V::add(V::mul(re, V::set1(kFullScale)), V::set1(0.5));
    // A NaN becomes 0.
    const Doubles<V> v = V::select(V::set1(0.0), V::floor(t), V::equal(t, t));
    const Mask<V> over = V::either(V::less(highest, v), V::less(v, lowest));
    V::storeInt16(sampleBytes + 2 * k, V::min(V::max(v, lowest), highest));
    const int inLimit = limit - k;
    if (inLimit > 0) {
      const unsigned counted = inLimit >= V::kLanes ? V::kAll : (1u << inLimit) - 1;
      saturated += countLanes(V::bits(over) & counted);
    }
  }
  return saturated;
}

}  // namespace
}  // namespace spq::vector_transform
