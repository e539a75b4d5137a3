#pragma once

#include <cstdint>

#include "codec/extended_complex.h"

namespace spq {

// Largest magnitude of a stored coefficient part. The limits are symmetric:
// -32768 is never stored.
inline constexpr std::int16_t kQuantizeLimit = 32767;

// value / step truncated toward zero and limited to -32767 to 32767, for
// every magnitude of the quotient, infinities included. A quotient that is
// not a number (a step that is not a number, say) gives 0; a step of plus
// infinity gives 0 for every finite value.
std::int16_t quantize(double value, double step);

// Whether quantize(value, step) is limited: value / step truncated toward
// zero is beyond -32767 to 32767. A quotient that is not a number is no
// limit. Asked only of the rare results of magnitude 32767.
bool quantizeLimits(double value, double step);

// One coefficient as it is stored: both parts quantised with step when its
// magnitude, sqrt(re^2 + im^2) with a 64-bit significand, is at least
// threshold (compared unrounded; a NaN threshold lets nothing pass), both 0
// otherwise. Returns how many of the two parts were limited to +-32767.
int quantizeCoefficient(Complex c, double threshold, double step, std::int16_t& re,
                        std::int16_t& im) noexcept;

}  // namespace spq
