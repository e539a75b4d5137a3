// How a result of the inverse transform becomes a Sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "extended_arithmetic.h"

namespace spq {

// The Sample for r, the real part of an inverse-transform result at full
// scale 1.0: floor(r * 32768 + 0.5), so halves round toward plus infinity,
// saturated to -32768..32767 for every magnitude. A NaN (from a damaged
// stored step) gives 0. No out-of-range or NaN value is ever converted to an
// integer, which C++ leaves undefined.
inline std::int16_t roundToSample(double r) noexcept {
  constexpr double kFullScale = 32768.0;
  constexpr double kHalf = 0.5;
  constexpr double kMax = std::numeric_limits<std::int16_t>::max();
  constexpr double kMin = std::numeric_limits<std::int16_t>::min();
  // Evaluated with a 64-bit significand (the product is exact), stored as a double.
  const double t = extended::productPlus(r, kFullScale, kHalf);
  if (std::isnan(t)) return 0;
  const double v = std::floor(t);
  if (v > kMax) return std::numeric_limits<std::int16_t>::max();
  if (v < kMin) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(v);
}

// Whether roundToSample(r) saturates: floor(r * 32768 + 0.5), formed the
// same way, lies outside -32768..32767. A NaN is no saturation.
inline bool saturatesSample(double r) noexcept {
  constexpr double kFullScale = 32768.0;
  constexpr double kHalf = 0.5;
  const double v = std::floor(extended::productPlus(r, kFullScale, kHalf));
  return v > std::numeric_limits<std::int16_t>::max() ||
         v < std::numeric_limits<std::int16_t>::min();
}

}  // namespace spq
