// The per-coefficient kernels on four lanes of doubles (AVX2 and FMA). Only
// the functions of this file are compiled for those instructions. As in the
// transform (vector_transform_impl.h), a lane takes the double result where
// the error-free remainder shows that the 64-bit-significand evaluation
// lands on the same value, and is done again by the scalar operations
// (quantize.h, extended_arithmetic.h) where it might not.
#include "coefficients_avx2.h"

#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "extended_arithmetic.h"
#include "le_bytes.h"
#include "quantize.h"

static_assert(LDBL_MANT_DIG == 64, "the vector paths rely on the x87 extended format");
static_assert(sizeof(spq::Complex) == 2 * sizeof(double) && std::is_standard_layout_v<spq::Complex>,
              "an array of Complex is loaded as consecutive doubles");

namespace spq::coefficients_avx2 {
namespace {

// As in the transform: an error term grown by this must still round back.
constexpr double kGrowth = 1.0 + 0x1p-9;
constexpr double kSignificandBits = __builtin_bit_cast(double, 0x000FFFFFFFFFFFFFULL);
// The magnitude test is decided where the double estimate of re^2 + im^2
// (error below 2^-51) is farther than this from threshold^2, which is far
// beyond the error of the 64-bit evaluation (a few 2^-64).
constexpr double kMagnitudeMargin = 0x1p-40;
// Thresholds, steps and factors within these keep every square, quotient
// and product that the lanes take away from overflow and underflow.
constexpr double kSmallestThreshold = 0x1p-500;
constexpr double kLargestThreshold = 0x1p500;
constexpr double kSmallestStep = 0x1p-900;
constexpr double kLargestStep = 0x1p900;
constexpr double kLimit = 32767.0;

// One coefficient by the scalar operations, for the lanes the vectors leave.
// Compiled, like the operations it calls, without the vector instructions.
void quantizeCoefficient(Complex c, double threshold, double step, std::uint8_t* realBytes,
                         std::uint8_t* imagBytes, int& limited) noexcept {
  std::int16_t storedRe = 0;
  std::int16_t storedIm = 0;
  limited += spq::quantizeCoefficient(c, threshold, step, storedRe, storedIm);
  writeLE16(realBytes, storedRe);
  writeLE16(imagBytes, storedIm);
}

// One stored coefficient dequantised by the scalar operations.
Complex dequantizeCoefficient(std::int16_t re, std::int16_t im, double factor) noexcept {
  return {extended::integerProduct(re, factor), extended::integerProduct(im, factor)};
}

// The four coefficients from c, as consecutive doubles: real, imaginary, ...
const double* partsOf(const Complex* c) noexcept { return &c->re; }
double* partsOf(Complex* c) noexcept { return &c->re; }

}  // namespace

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace {

// The real and the imaginary parts of the four coefficients from c.
[[gnu::always_inline]] inline void loadSplit(const Complex* c, __m256d& re, __m256d& im) noexcept {
  const __m256d v0 = _mm256_loadu_pd(partsOf(c));
  const __m256d v1 = _mm256_loadu_pd(partsOf(c) + 4);
  re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(v0, v1), 0xD8);
  im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(v0, v1), 0xD8);
}

// Lanes where s is the stored value of an operation whose exact value is
// s + e, as in the transform's sums: e grown still rounds back, or e is the
// exact half gap (a tie, which both roundings resolve to even).
[[gnu::always_inline]] inline __m256d decided(__m256d s, __m256d e) noexcept {
  const __m256d back = _mm256_cmp_pd(_mm256_fmadd_pd(e, _mm256_set1_pd(kGrowth), s), s, _CMP_EQ_OQ);
  const __m256d tie = _mm256_cmp_pd(_mm256_and_pd(e, _mm256_set1_pd(kSignificandBits)),
                                    _mm256_setzero_pd(), _CMP_EQ_OQ);
  return _mm256_or_pd(back, tie);
}

// quantize(value, step) of quantize.h for the four values: the quotient's
// magnitude truncated and limited to 32767, with value's sign (0 for a value
// that is not above 0 and rounds to 0). ok: the lanes decided; limited: the
// lanes whose quotient was 32768 or more.
[[gnu::always_inline]] inline __m128i quantizeLanes(__m256d value, __m256d step,
                                                    __m256d inverseStep, __m256d& ok,
                                                    __m256d& limited) noexcept {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), value);
  // The quotient by the reciprocal and one correction (nearly always the
  // rounded quotient; where not, the test below leaves the lane undecided).
  const __m256d estimate = _mm256_mul_pd(magnitude, inverseStep);
  const __m256d d =
      _mm256_fmadd_pd(_mm256_fnmadd_pd(estimate, step, magnitude), inverseStep, estimate);
  // magnitude = d step + remainder exactly; the exact quotient is d + remainder / step.
  const __m256d remainder = _mm256_fnmadd_pd(d, step, magnitude);
  // Only quotients from 0.5 to 32768 can truncate differently when they
  // differ in the last place: below, both truncate to 0; above, both limit.
  const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(d, _mm256_set1_pd(0.5), _CMP_LT_OQ),
                                       _mm256_cmp_pd(d, _mm256_set1_pd(32768.0), _CMP_GT_OQ));
  ok = _mm256_or_pd(outside, decided(d, _mm256_mul_pd(remainder, inverseStep)));
  const __m256d whole = _mm256_floor_pd(d);
  limited = _mm256_cmp_pd(whole, _mm256_set1_pd(kLimit), _CMP_GT_OQ);
  const __m256d kept = _mm256_min_pd(whole, _mm256_set1_pd(kLimit));
  const __m256d positive = _mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_GT_OQ);
  const __m256d signedValue =
      _mm256_blendv_pd(_mm256_xor_pd(kept, _mm256_set1_pd(-0.0)), kept, positive);
  return _mm256_cvttpd_epi32(signedValue);
}

std::optional<int> quantizeAll(const Complex* coefficients, int count, double threshold,
                               double step, std::uint8_t* realBytes,
                               std::uint8_t* imagBytes) noexcept {
  if (std::isnan(threshold)) {
    // Nothing passes: every part is stored as 0.
    for (int i = 0; i < 2 * count; ++i) {
      realBytes[i] = 0;
      imagBytes[i] = 0;
    }
    return 0;
  }
  const bool everyNumberPasses = threshold <= 0;
  if (!everyNumberPasses && !(threshold >= kSmallestThreshold && threshold <= kLargestThreshold)) {
    return std::nullopt;
  }
  if (!(step >= kSmallestStep && step <= kLargestStep)) return std::nullopt;

  const __m256d steps = _mm256_set1_pd(step);
  const __m256d inverseStep = _mm256_set1_pd(1.0 / step);
  const double square = threshold * threshold;
  const __m256d passAbove = _mm256_set1_pd(square * (1.0 + kMagnitudeMargin));
  const __m256d failBelow = _mm256_set1_pd(square * (1.0 - kMagnitudeMargin));
  int limited = 0;
  for (int k = 0; k < count; k += 4) {
    __m256d re;
    __m256d im;
    loadSplit(coefficients + k, re, im);
    const __m256d q = _mm256_fmadd_pd(re, re, _mm256_mul_pd(im, im));
    __m256d pass;
    __m256d magnitudeDecided;
    if (everyNumberPasses) {
      // sqrt of a sum of squares is at least 0 unless a part is not a number.
      pass = _mm256_cmp_pd(q, q, _CMP_ORD_Q);
      magnitudeDecided = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    } else {
      pass = _mm256_and_pd(_mm256_cmp_pd(q, passAbove, _CMP_GE_OQ),
                           _mm256_cmp_pd(q, _mm256_set1_pd(INFINITY), _CMP_LT_OQ));
      magnitudeDecided = _mm256_or_pd(pass, _mm256_cmp_pd(q, failBelow, _CMP_LT_OQ));
    }
    if (_mm256_movemask_pd(_mm256_andnot_pd(pass, magnitudeDecided)) == 0xF) {
      // All four below the threshold, as most are: stored as 0.
      _mm_storeu_si64(realBytes + 2 * k, _mm_setzero_si128());
      _mm_storeu_si64(imagBytes + 2 * k, _mm_setzero_si128());
      continue;
    }
    __m256d reOk;
    __m256d imOk;
    __m256d reLimited;
    __m256d imLimited;
    const __m128i storedRe = quantizeLanes(re, steps, inverseStep, reOk, reLimited);
    const __m128i storedIm = quantizeLanes(im, steps, inverseStep, imOk, imLimited);
    // A coefficient that fails the test is stored as 0 without its quotients.
    const __m128i keep = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
        _mm256_castpd_si256(pass), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    const __m128i packed =
        _mm_packs_epi32(_mm_and_si128(storedRe, keep), _mm_and_si128(storedIm, keep));
    // x86-64 stores the 16-bit lanes little-endian, the order of the file.
    _mm_storeu_si64(realBytes + 2 * k, packed);
    _mm_storeu_si64(imagBytes + 2 * k, _mm_unpackhi_epi64(packed, packed));

    const __m256d partsOk =
        _mm256_or_pd(_mm256_andnot_pd(pass, magnitudeDecided), _mm256_and_pd(reOk, imOk));
    const unsigned done =
        static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(magnitudeDecided, partsOk)));
    const unsigned reCounted =
        static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(pass, reLimited)));
    const unsigned imCounted =
        static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(pass, imLimited)));
    limited += __builtin_popcount(reCounted & done) + __builtin_popcount(imCounted & done);
    if (done != 0xF) [[unlikely]] {
      for (int l = 0; l < 4; ++l) {
        if ((done & (1u << l)) != 0) continue;
        const int i = k + l;
        quantizeCoefficient(coefficients[i], threshold, step, realBytes + 2 * i, imagBytes + 2 * i,
                            limited);
      }
    }
  }
  return limited;
}

bool dequantizeAll(const std::int16_t* stored, int count, double factor,
                   Complex* elements) noexcept {
  const double size = std::fabs(factor);
  if (factor != 0 && !(size >= kSmallestStep && size <= kLargestStep)) return false;
  const __m256d f = _mm256_set1_pd(factor);
  for (int k = 0; k < count; k += 4) {
    const __m256d sRe = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadu_si64(stored + k)));
    const __m256d sIm = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadu_si64(stored + count + k)));
    // The products of a 16-bit integer and a double have at most 69 bits;
    // their error terms are exact.
    const __m256d re = _mm256_mul_pd(sRe, f);
    const __m256d im = _mm256_mul_pd(sIm, f);
    const __m256d ok = _mm256_and_pd(decided(re, _mm256_fmsub_pd(sRe, f, re)),
                                     decided(im, _mm256_fmsub_pd(sIm, f, im)));
    const __m256d lo = _mm256_unpacklo_pd(re, im);
    const __m256d hi = _mm256_unpackhi_pd(re, im);
    _mm256_storeu_pd(partsOf(elements + k), _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(partsOf(elements + k + 2), _mm256_permute2f128_pd(lo, hi, 0x31));
    const unsigned done = static_cast<unsigned>(_mm256_movemask_pd(ok));
    if (done != 0xF) [[unlikely]] {
      for (int l = 0; l < 4; ++l) {
        if ((done & (1u << l)) != 0) continue;
        const int i = k + l;
        elements[i] = dequantizeCoefficient(stored[i], stored[count + i], factor);
      }
    }
  }
  return true;
}

std::optional<int> roundAll(const Complex* elements, int count, int limit,
                            std::uint8_t* sampleBytes) noexcept {
  // r * 32768 is exact in a double (or beyond the double range, where the
  // Sample saturates either way), and adding 0.5 is exact below 2^52, where
  // every value that does not saturate lies: so the double evaluation gives
  // the Sample of the extended one for every r, and no lane is done again.
  int saturated = 0;
  for (int k = 0; k < count; k += 4) {
    __m256d re;
    __m256d im;
    loadSplit(elements + k, re, im);
    const __m256d t =
        _mm256_add_pd(_mm256_mul_pd(re, _mm256_set1_pd(32768.0)), _mm256_set1_pd(0.5));
    // A NaN becomes 0.
    const __m256d v = _mm256_and_pd(_mm256_floor_pd(t), _mm256_cmp_pd(t, t, _CMP_ORD_Q));
    const __m256d over = _mm256_or_pd(_mm256_cmp_pd(v, _mm256_set1_pd(32767.0), _CMP_GT_OQ),
                                      _mm256_cmp_pd(v, _mm256_set1_pd(-32768.0), _CMP_LT_OQ));
    const __m256d kept =
        _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
    const __m128i whole = _mm256_cvttpd_epi32(kept);
    _mm_storeu_si64(sampleBytes + 2 * k, _mm_packs_epi32(whole, whole));
    const int inLimit = limit - k;
    if (inLimit > 0) {
      const unsigned counted = inLimit >= 4 ? 0xFu : (1u << inLimit) - 1;
      saturated += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_pd(over)) & counted);
    }
  }
  return saturated;
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

std::optional<int> quantize(const Complex* coefficients, int count, double threshold, double step,
                            std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept {
  return quantizeAll(coefficients, count, threshold, step, realBytes, imagBytes);
}

bool dequantize(const std::int16_t* stored, int count, double factor, Complex* elements) noexcept {
  return dequantizeAll(stored, count, factor, elements);
}

std::optional<int> round(const Complex* elements, int count, int limit,
                         std::uint8_t* sampleBytes) noexcept {
  return roundAll(elements, count, limit, sampleBytes);
}

}  // namespace spq::coefficients_avx2
