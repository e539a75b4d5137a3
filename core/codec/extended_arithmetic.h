// Every operation whose precision the packed format fixes: evaluated with a
// 64-bit significand, rounded to nearest with ties to even, and rounded to
// double where the value is stored. The transform, the encoder and the
// decoder do such arithmetic only through these functions, so that the
// choice made here holds for all of them.
//
// Where long double is the x87 80-bit format (x86 with GCC or Clang), the
// functions are that arithmetic, inline: one x87 operation each, as fast as
// writing the long double expression in place. Everywhere else, or when the
// build sets SPQ_EMULATED_EXTENDED, they call the integer emulation of
// extended_emulation.h, which gives the same bits. The x87 path assumes the
// unit's precision control at 64 bits, the default of every x86 Unix ABI.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "codec/extended_emulation.h"

namespace spq::extended {

#ifdef SPQ_EMULATED_EXTENDED
inline constexpr bool kEmulationForced = true;
#else
inline constexpr bool kEmulationForced = false;
#endif

// long double is the x87 extended format: a 64-bit significand and its
// exponent range (an IEEE binary128 has 113 digits, a plain double 53).
inline constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::digits == 64 &&
                                         std::numeric_limits<long double>::max_exponent == 16384 &&
                                         std::numeric_limits<long double>::min_exponent == -16381;

// True when the functions below run on the x87 unit, false when emulated.
inline constexpr bool kNative = kLongDoubleIsX87 && !kEmulationForced;

// The x87 extended format, where kNative holds.
using X87 = long double;

// a * b - c * d: both products and their difference at 64 bits, then one
// rounding to double. The real part of a complex product.
inline double productDifference(double a, double b, double c, double d) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) * b - static_cast<X87>(c) * d);
  } else {
    return emulated::productDifference(a, b, c, d);
  }
}

// a * b + c * d, likewise. The imaginary part of a complex product.
inline double productSum(double a, double b, double c, double d) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) * b + static_cast<X87>(c) * d);
  } else {
    return emulated::productSum(a, b, c, d);
  }
}

// a + b at 64 bits, rounded to double (two roundings, not one).
inline double sum(double a, double b) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) + b);
  } else {
    return emulated::sum(a, b);
  }
}

// a - b, likewise.
inline double difference(double a, double b) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) - b);
  } else {
    return emulated::difference(a, b);
  }
}

// a * b, likewise: the threshold redparam * 10.
inline double product(double a, double b) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) * b);
  } else {
    return emulated::product(a, b);
  }
}

// n * b for a 16-bit integer n, likewise: a dequantised coefficient,
// stored * factor. The same value as product(n, b); on x87 the integer is
// loaded as it is, without a conversion to double first.
inline double integerProduct(std::int16_t n, double b) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(n) * b);
  } else {
    return emulated::product(n, b);
  }
}

// a / b, likewise: the quantiser's |value| / step.
inline double quotient(double a, double b) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) / b);
  } else {
    return emulated::quotient(a, b);
  }
}

// (a * b) / c, the product rounded to 64 bits before the division: a
// stage's angle, direction * pi / half.
inline double productQuotient(double a, double b, double c) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) * b / c);
  } else {
    return emulated::productQuotient(a, b, c);
  }
}

// a * b + c, the product rounded to 64 bits before the sum: the decoder's
// r * 32768 + 0.5.
inline double productPlus(double a, double b, double c) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(static_cast<X87>(a) * b + c);
  } else {
    return emulated::productPlus(a, b, c);
  }
}

// value / divisor for a divisor that is a power of two no larger than 2^14
// (the inverse transform's scaling). The quotient is exact at 64 bits (the
// extended exponent range holds it whatever the double), so only the
// rounding to double is left; on x87 it is a product with the exact
// reciprocal, cheaper than a division and the same bits.
inline double quotientByPowerOfTwo(double value, double divisor) noexcept {
  if constexpr (kNative) {
    return static_cast<double>(value * (1.0L / divisor));
  } else {
    return emulated::quotient(value, divisor);
  }
}

// sqrt(re * re + im * im) >= threshold, the root at 64 bits and compared
// unrounded; false when threshold or the magnitude is not a number.
inline bool magnitudeAtLeast(double re, double im, double threshold) noexcept {
  if constexpr (kNative) {
    const X87 r = re;
    const X87 i = im;
    return std::sqrt(r * r + i * i) >= threshold;
  } else {
    return emulated::magnitudeAtLeast(re, im, threshold);
  }
}

}  // namespace spq::extended
