// The x87 extended-precision arithmetic that the packed format is defined
// by, done in integers, for platforms whose long double is another format
// (IEEE binary128 on aarch64 Linux, plain double with MSVC).
//
// A value has a 64-bit significand and is rounded to nearest, ties to even,
// after every operation, as the x87 unit does with its precision control at
// 64 bits. Operands come from doubles and results go back to doubles, where
// the second rounding (to 53 bits, or fewer for a subnormal result) happens.
// Non-finite values follow the x87 unit too: an invalid operation gives its
// default NaN (negative, quiet, no payload), and of two NaN operands the one
// with the larger significand wins, the positive one on a tie.
//
// extended_arithmetic.h chooses between this and the hardware; these
// functions are always built, so that on x86 they can be checked against the
// hardware bit for bit.
#pragma once

#include <cstdint>

namespace spq::emulated {

// One value of the extended format. The exponent is an int32: every
// operation here starts from doubles and combines at most three of them, so
// no intermediate comes near the x87 exponent range (2^-16382 to 2^16384);
// a result that is finite on the x87 unit is finite here too, and none is an
// extended subnormal.
struct Extended {
  enum class Kind : std::uint8_t { kZero, kFinite, kInfinite, kNaN };

  Kind kind = Kind::kZero;
  bool negative = false;
  // kFinite: the value is significand * 2^exponent, with bit 63 of the
  // significand set. kNaN: the significand as the x87 unit holds it (bit 63,
  // the quiet bit 62 and the payload below). Unused otherwise.
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

// Exact, as loading a double into an x87 register is; a signalling NaN
// becomes quiet, as the load makes it.
Extended fromDouble(double x) noexcept;
// Rounded to nearest, ties to even, to a double: to a subnormal when the
// value is that small, to an infinity when it is beyond the largest double.
// A NaN keeps its sign and the top 52 bits of its payload.
double toDouble(const Extended& x) noexcept;

// Each the exact result rounded once to a 64-bit significand.
Extended multiply(const Extended& a, const Extended& b) noexcept;
Extended add(const Extended& a, const Extended& b) noexcept;
Extended subtract(const Extended& a, const Extended& b) noexcept;
Extended divide(const Extended& a, const Extended& b) noexcept;
Extended squareRoot(const Extended& a) noexcept;
// a >= b; false when either is a NaN; -0 equals +0.
bool greaterOrEqual(const Extended& a, const Extended& b) noexcept;

// The operations of extended_arithmetic.h, composed of the above.
double productDifference(double a, double b, double c, double d) noexcept;
double productSum(double a, double b, double c, double d) noexcept;
double sum(double a, double b) noexcept;
double difference(double a, double b) noexcept;
double product(double a, double b) noexcept;
double quotient(double a, double b) noexcept;
double productQuotient(double a, double b, double c) noexcept;
double productPlus(double a, double b, double c) noexcept;
bool magnitudeAtLeast(double re, double im, double threshold) noexcept;

}  // namespace spq::emulated
