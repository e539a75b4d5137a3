#include "codec/extended_emulation.h"

#include <bit>

namespace spq::emulated {
namespace {

// An exact intermediate: a product of two significands, a sum aligned to
// the larger operand, a quotient with its remainder folded in.
__extension__ typedef unsigned __int128 UInt128;

using Kind = Extended::Kind;

constexpr int kDoubleFractionBits = 52;
constexpr int kDoubleExponentBias = 1023;
constexpr int kDoubleMinExponent = -1022;  // of the smallest normal double
constexpr int kDoubleMaxExponent = 1023;   // of the largest
constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << kDoubleFractionBits) - 1;
constexpr std::uint64_t kDoubleExponentField = std::uint64_t{0x7FF} << kDoubleFractionBits;
constexpr std::uint64_t kDoubleSign = std::uint64_t{1} << 63;
// Bits of the 64-bit significand below a double's 53.
constexpr int kExtraBits = 64 - (kDoubleFractionBits + 1);

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

Extended zero(bool negative) noexcept { return {Kind::kZero, negative, 0, 0}; }
Extended infinity(bool negative) noexcept { return {Kind::kInfinite, negative, 0, 0}; }
// What the x87 unit gives for an invalid operation (inf - inf, 0 * inf,
// 0 / 0, the square root of a negative number): its "real indefinite".
Extended defaultNaN() noexcept { return {Kind::kNaN, true, 0, kTopBit | kQuietBit}; }

// The NaN result of an operation with at least one NaN operand.
Extended chooseNaN(const Extended& a, const Extended& b) noexcept {
  if (a.kind != Kind::kNaN) return b;
  if (b.kind != Kind::kNaN) return a;
  if (a.significand != b.significand) return a.significand > b.significand ? a : b;
  return a.negative ? b : a;
}

int leadingZeros(UInt128 x) noexcept {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// magnitude * 2^exponent rounded to a 64-bit significand, nearest, ties to
// even. Bits of the exact value that lie beyond the 128 may be folded
// into bit 0 (a "sticky" bit) as long as the magnitude's leading bit is at
// least two places above the 64th bit below it, where rounding decides:
// then the folded bit changes only which side of a halfway point the value
// lies, never the halfway point itself.
Extended round(bool negative, int exponent, UInt128 magnitude) noexcept {
  if (magnitude == 0) return zero(false);
  const int shift = leadingZeros(magnitude);
  magnitude <<= shift;
  exponent -= shift;
  auto significand = static_cast<std::uint64_t>(magnitude >> 64);
  const auto rest = static_cast<std::uint64_t>(magnitude);
  exponent += 64;
  if (rest > kTopBit || (rest == kTopBit && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // all ones rounded up to the next power of two
      significand = kTopBit;
      ++exponent;
    }
  }
  return {Kind::kFinite, negative, exponent, significand};
}

// |a| < |b| for two finite values.
bool smallerMagnitude(const Extended& a, const Extended& b) noexcept {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// The sum of two finite values, b's sign already that of the operation.
Extended addFinite(const Extended& a, const Extended& b) noexcept {
  const bool swap = smallerMagnitude(a, b);
  const Extended& large = swap ? b : a;
  const Extended& small = swap ? a : b;
  // Both significands with 62 bits of room below them and one above, for
  // the carry; the smaller shifted to the larger's exponent.
  constexpr int kRoom = 62;
  const UInt128 big = UInt128{large.significand} << kRoom;
  UInt128 other = UInt128{small.significand} << kRoom;
  const int distance = large.exponent - small.exponent;
  if (distance >= 128) {
    other = 1;  // wholly below the rounding: it counts only as a sticky bit
  } else if (distance > 0) {
    const bool lost = (other & ((UInt128{1} << distance) - 1)) != 0;
    other = (other >> distance) | (lost ? 1 : 0);
  }
  // Bits are lost only when distance > 62, and then the result's leading
  // bit is at 124 or above, far above the folded bit 0.
  const int exponent = large.exponent - kRoom;
  if (large.negative == small.negative) return round(large.negative, exponent, big + other);
  // An exact cancellation gives +0 when rounding to nearest.
  return round(large.negative, exponent, big - other);
}

// Square root of a 128-bit integer, digit by digit: the largest root with
// root * root <= n, and n - root * root.
std::uint64_t integerSquareRoot(UInt128 n, UInt128& remainder) noexcept {
  UInt128 rest = 0;
  std::uint64_t root = 0;
  for (int i = 63; i >= 0; --i) {
    rest = (rest << 2) | ((n >> (2 * i)) & 3);
    const UInt128 trial = (UInt128{root} << 2) | 1;
    root <<= 1;
    if (rest >= trial) {
      rest -= trial;
      root |= 1;
    }
  }
  remainder = rest;
  return root;
}

}  // namespace

Extended fromDouble(double x) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits & kDoubleSign) != 0;
  const auto field = static_cast<int>((bits & kDoubleExponentField) >> kDoubleFractionBits);
  const std::uint64_t fraction = bits & kDoubleFraction;
  if (field == 0x7FF) {
    if (fraction == 0) return infinity(negative);
    return {Kind::kNaN, negative, 0, kTopBit | kQuietBit | (fraction << kExtraBits)};
  }
  if (field == 0) {
    if (fraction == 0) return zero(negative);
    // A subnormal double is a normal extended value.
    const int shift = std::countl_zero(fraction);
    return {Kind::kFinite, negative, kDoubleMinExponent - kDoubleFractionBits - shift,
            fraction << shift};
  }
  const std::uint64_t significand = (std::uint64_t{1} << kDoubleFractionBits) | fraction;
  return {Kind::kFinite, negative, field - kDoubleExponentBias - kDoubleFractionBits - kExtraBits,
          significand << kExtraBits};
}

double toDouble(const Extended& x) noexcept {
  const std::uint64_t sign = x.negative ? kDoubleSign : 0;
  switch (x.kind) {
    case Kind::kZero:
      return std::bit_cast<double>(sign);
    case Kind::kInfinite:
      return std::bit_cast<double>(sign | kDoubleExponentField);
    case Kind::kNaN:
      return std::bit_cast<double>(sign | kDoubleExponentField |
                                   ((x.significand >> kExtraBits) & kDoubleFraction));
    case Kind::kFinite:
      break;
  }
  // The value lies in [2^top, 2^(top + 1)).
  const int top = x.exponent + 63;
  if (top > kDoubleMaxExponent) return std::bit_cast<double>(sign | kDoubleExponentField);
  // Significand bits that a double cannot keep: 11 for a normal result,
  // more for a subnormal one; beyond 65 the value is below half the
  // smallest subnormal.
  const int dropped =
      top >= kDoubleMinExponent ? kExtraBits : kExtraBits + kDoubleMinExponent - top;
  const UInt128 significand = x.significand;
  std::uint64_t kept = 0;
  if (dropped < 128) {
    kept = static_cast<std::uint64_t>(significand >> dropped);
    const UInt128 rest = significand & ((UInt128{1} << dropped) - 1);
    const UInt128 half = UInt128{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  // A normal result carries the hidden bit into the exponent field; a
  // subnormal one has field 0. Either way a carry out of the fraction by
  // the rounding steps to the next exponent, up to the infinity.
  const std::uint64_t field =
      top >= kDoubleMinExponent ? static_cast<std::uint64_t>(top + kDoubleExponentBias - 1) : 0;
  return std::bit_cast<double>(sign | ((field << kDoubleFractionBits) + kept));
}

Extended multiply(const Extended& a, const Extended& b) noexcept {
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::kNaN || b.kind == Kind::kNaN) return chooseNaN(a, b);
  if (a.kind == Kind::kInfinite || b.kind == Kind::kInfinite) {
    if (a.kind == Kind::kZero || b.kind == Kind::kZero) return defaultNaN();
    return infinity(negative);
  }
  if (a.kind == Kind::kZero || b.kind == Kind::kZero) return zero(negative);
  return round(negative, a.exponent + b.exponent, UInt128{a.significand} * b.significand);
}

Extended add(const Extended& a, const Extended& b) noexcept {
  if (a.kind == Kind::kNaN || b.kind == Kind::kNaN) return chooseNaN(a, b);
  if (a.kind == Kind::kInfinite) {
    if (b.kind == Kind::kInfinite && a.negative != b.negative) return defaultNaN();
    return a;
  }
  if (b.kind == Kind::kInfinite) return b;
  if (a.kind == Kind::kZero) {
    // -0 + -0 is -0; +0 + -0 is +0.
    if (b.kind == Kind::kZero) return zero(a.negative && b.negative);
    return b;
  }
  if (b.kind == Kind::kZero) return a;
  return addFinite(a, b);
}

Extended subtract(const Extended& a, const Extended& b) noexcept {
  // A NaN operand is taken as it is, sign included.
  if (b.kind == Kind::kNaN) return chooseNaN(a, b);
  Extended negated = b;
  negated.negative = !b.negative;
  return add(a, negated);
}

Extended divide(const Extended& a, const Extended& b) noexcept {
  const bool negative = a.negative != b.negative;
  if (a.kind == Kind::kNaN || b.kind == Kind::kNaN) return chooseNaN(a, b);
  if (a.kind == Kind::kInfinite) {
    return b.kind == Kind::kInfinite ? defaultNaN() : infinity(negative);
  }
  if (b.kind == Kind::kInfinite) return zero(negative);
  if (b.kind == Kind::kZero) return a.kind == Kind::kZero ? defaultNaN() : infinity(negative);
  if (a.kind == Kind::kZero) return zero(negative);
  // sa / sb = (sa * 2^64 / sb) * 2^-64: a quotient of 64 or 65 bits with
  // its remainder, which a second division turns into 64 more bits.
  const UInt128 numerator = UInt128{a.significand} << 64;
  const UInt128 quotient = numerator / b.significand;
  const UInt128 remainder = numerator % b.significand;
  const UInt128 next = (remainder << 64) / b.significand;
  const bool lost = (next & 3) != 0 || (remainder << 64) % b.significand != 0;
  // 62 more bits of the quotient below its 64 or 65, then the sticky bit.
  const UInt128 magnitude = (quotient << 62) | (next >> 2) | (lost ? 1 : 0);
  return round(negative, a.exponent - b.exponent - 64 - 62, magnitude);
}

Extended squareRoot(const Extended& a) noexcept {
  if (a.kind == Kind::kNaN || a.kind == Kind::kZero) return a;
  if (a.negative) return defaultNaN();
  if (a.kind == Kind::kInfinite) return a;
  // sqrt(s * 2^e) = sqrt(s * 2^k) * 2^((e - k) / 2) with e - k even;
  // s * 2^k lies in [2^126, 2^128), so its root has exactly 64 bits.
  const int k = (a.exponent % 2 == 0) ? 64 : 63;
  UInt128 remainder = 0;
  std::uint64_t root = integerSquareRoot(UInt128{a.significand} << k, remainder);
  int exponent = (a.exponent - k) / 2;
  // The exact root lies above root + 1/2 exactly when n - root^2 > root;
  // it is never exactly halfway, since n is an integer.
  if (remainder > root) {
    ++root;
    if (root == 0) {
      root = kTopBit;
      ++exponent;
    }
  }
  return {Kind::kFinite, false, exponent, root};
}

bool greaterOrEqual(const Extended& a, const Extended& b) noexcept {
  if (a.kind == Kind::kNaN || b.kind == Kind::kNaN) return false;
  // -1, 0 or +1; both zeros count as 0.
  auto sign = [](const Extended& x) { return x.kind == Kind::kZero ? 0 : x.negative ? -1 : 1; };
  const int aSign = sign(a);
  const int bSign = sign(b);
  if (aSign != bSign) return aSign > bSign;
  if (aSign == 0) return true;
  // The same sign: compare magnitudes, every finite value below an infinity.
  int order = 0;  // of |a| against |b|
  if (a.kind != b.kind) {
    order = a.kind == Kind::kInfinite ? 1 : -1;
  } else if (a.kind == Kind::kFinite) {
    if (smallerMagnitude(a, b)) {
      order = -1;
    } else if (smallerMagnitude(b, a)) {
      order = 1;
    }
  }
  return aSign * order >= 0;
}

double productDifference(double a, double b, double c, double d) noexcept {
  return toDouble(
      subtract(multiply(fromDouble(a), fromDouble(b)), multiply(fromDouble(c), fromDouble(d))));
}

double productSum(double a, double b, double c, double d) noexcept {
  return toDouble(
      add(multiply(fromDouble(a), fromDouble(b)), multiply(fromDouble(c), fromDouble(d))));
}

double sum(double a, double b) noexcept { return toDouble(add(fromDouble(a), fromDouble(b))); }

double difference(double a, double b) noexcept {
  return toDouble(subtract(fromDouble(a), fromDouble(b)));
}

double product(double a, double b) noexcept {
  return toDouble(multiply(fromDouble(a), fromDouble(b)));
}

double quotient(double a, double b) noexcept {
  return toDouble(divide(fromDouble(a), fromDouble(b)));
}

double productQuotient(double a, double b, double c) noexcept {
  return toDouble(divide(multiply(fromDouble(a), fromDouble(b)), fromDouble(c)));
}

double productPlus(double a, double b, double c) noexcept {
  return toDouble(add(multiply(fromDouble(a), fromDouble(b)), fromDouble(c)));
}

bool magnitudeAtLeast(double re, double im, double threshold) noexcept {
  const Extended r = fromDouble(re);
  const Extended i = fromDouble(im);
  return greaterOrEqual(squareRoot(add(multiply(r, r), multiply(i, i))), fromDouble(threshold));
}

}  // namespace spq::emulated
