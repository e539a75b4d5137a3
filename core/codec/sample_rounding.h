// How a result of the inverse transform becomes a Sample.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "codec/extended_arithmetic.h"

namespace spq {

// A Sample and whether it was saturated.
struct RoundedSample {
  std::int16_t value;
  bool saturated;
};

// The Sample for r, the real part of an inverse-transform result at full
// scale 1.0: floor(r * 32768 + 0.5), so halves round toward plus infinity,
// saturated to -32768..32767 for every magnitude (saturated then says so). A
// NaN (from a damaged stored step) gives 0, no saturation. No out-of-range or
// NaN value is ever converted to an integer, which C++ leaves undefined.
inline RoundedSample roundSample(double r) noexcept {
  constexpr double kFullScale = 32768.0;
  constexpr double kHalf = 0.5;
  constexpr double kMax = std::numeric_limits<std::int16_t>::max();
  constexpr double kMin = std::numeric_limits<std::int16_t>::min();
  // Evaluated with a 64-bit significand (the product is exact), stored as a double.
  const double t = extended::productPlus(r, kFullScale, kHalf);
  if (std::isnan(t)) return {0, false};
  const double v = std::floor(t);
  if (v > kMax) return {std::numeric_limits<std::int16_t>::max(), true};
  if (v < kMin) return {std::numeric_limits<std::int16_t>::min(), true};
  return {static_cast<std::int16_t>(v), false};
}

inline std::int16_t roundToSample(double r) noexcept { return roundSample(r).value; }

inline bool saturatesSample(double r) noexcept { return roundSample(r).saturated; }

}  // namespace spq
