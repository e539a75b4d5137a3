// The constants of the vector paths' decisions, in one place: the transform's
// checked arithmetic (butterflies.h), the exact per-coefficient work
// (coefficient_lanes.h) and the decisions read off the estimate
// (estimate_decisions.h). Each says what it guards against.
#pragma once

#include <cstdint>

namespace spq::vector_transform {

// 1 + 2^-9: an error term grown by this must still round back to the double
// it belongs to; then the exact value lies at least 2^-10 of a unit in the
// last place inside the double's rounding interval, farther than any 64-bit
// rounding can move it (2^-12 of that unit).
inline constexpr double kGrowth = 1.0 + 0x1p-9;
// The largest distance of the 64-bit evaluation of a1 b1 + a2 b2 from the
// exact value, relative to |a1 b1| + |a2 b2|: half a 64-bit unit for each
// partial product and for their sum (at most the same magnitude), with room
// for the rounding of the double estimate and of this bound itself.
inline constexpr double kProductReach = 0x1p-63 * (1.0 + 0x1p-30);
// The parts of a double's bits that are its exponent and its significand.
inline constexpr double kExponentBits = __builtin_bit_cast(double, 0x7FF0000000000000ULL);
inline constexpr double kSignificandBits = __builtin_bit_cast(double, 0x000FFFFFFFFFFFFFULL);
// Below 2^-900 a nonzero part of b could make a product whose error term is
// not a double; with twiddles of at least 2^-60 (checked for each table),
// every product of larger parts is at least 2^-960.
inline constexpr double kSmallestPart = 0x1p-900;

// Where the per-coefficient decisions hold: steps (and the decoder's
// factors) and thresholds far from overflow and underflow in every
// quotient, product and square.
inline constexpr double kSmallestStep = 0x1p-900;
inline constexpr double kLargestStep = 0x1p900;
inline constexpr double kSmallestThreshold = 0x1p-500;
inline constexpr double kLargestThreshold = 0x1p500;
// The exact magnitude test is decided where the double value of re^2 + im^2
// (error below 2^-51) is farther than this from threshold^2, far beyond the
// error of the 64-bit evaluation (a few 2^-64).
inline constexpr double kMagnitudeMargin = 0x1p-40;

// The relative margins of the decisions read off the estimate: 2^-39
// against the roundings of a square (a few 2^-53 for each side, 2^-64 for
// the 64-bit root); 2^-50 against those of a quotient by the rounded
// reciprocal (three 2^-53 and the stored quotient's own rounding); 2^-48 of
// |r * 32768| + bound + 2 against those of r * 32768 -+ bound + 0.5 and of
// the stored r * 32768 + 0.5.
inline constexpr double kSquareMargin = 0x1p-39;
inline constexpr double kQuotientMargin = 0x1p-50;
inline constexpr double kSampleMargin = 0x1p-48;
// 2^-50 of |value| + bound against the roundings of |value| -+ bound.
inline constexpr double kSpanMargin = 0x1p-50;

// The quantiser's limit, and the first quotient beyond it.
inline constexpr double kQuantizeLimit = 32767.0;
inline constexpr double kQuantizeCap = 32768.0;
// A Sample's full scale and range.
inline constexpr double kFullScale = 32768.0;
inline constexpr double kLowestSample = -32768.0;
inline constexpr double kHighestSample = 32767.0;

}  // namespace spq::vector_transform
