#include "codec/quantize.h"

#include <cmath>
#include <cstdlib>

#include "codec/extended_arithmetic.h"

namespace spq {
namespace {

// The quotient of a magnitude by the step, formed with a 64-bit significand
// and rounded to double, as it is stored.
double quotient(double magnitude, double step) { return extended::quotient(magnitude, step); }

}  // namespace

std::int16_t quantize(double value, double step) {
  // Positive values round down, all others up (-0 and -2.75 alike): the
  // quotient is truncated toward zero.
  const bool positive = value > 0;
  const double magnitude = quotient(positive ? value : -value, step);
  // Where floor is the truncation and no limit applies, as for nearly every
  // coefficient, one conversion gives the result.
  if (magnitude >= 0 && magnitude < kQuantizeLimit) {
    const auto q = static_cast<std::int16_t>(magnitude);
    return positive ? q : static_cast<std::int16_t>(-q);
  }
  double q = positive ? std::floor(magnitude) : -std::floor(magnitude);
  // Checked before any conversion to an integer: a NaN or out-of-range
  // double has no integer value to convert to.
  if (std::isnan(q)) return 0;
  if (q > kQuantizeLimit) q = kQuantizeLimit;
  if (q < -kQuantizeLimit) q = -kQuantizeLimit;
  return static_cast<std::int16_t>(q);
}

bool quantizeLimits(double value, double step) {
  const double truncated = std::floor(quotient(value > 0 ? value : -value, step));
  return !std::isnan(truncated) && std::fabs(truncated) > kQuantizeLimit;
}

int quantizeCoefficient(Complex c, double threshold, double step, std::int16_t& re,
                        std::int16_t& im) noexcept {
  // A coefficient below the threshold becomes (0, 0), and quantize(0, step)
  // is 0 for every step, so it is stored as 0 without the quotients.
  re = 0;
  im = 0;
  if (!extended::magnitudeAtLeast(c.re, c.im, threshold)) return 0;
  re = quantize(c.re, step);
  im = quantize(c.im, step);
  int limited = 0;
  if (std::abs(re) == kQuantizeLimit && quantizeLimits(c.re, step)) ++limited;
  if (std::abs(im) == kQuantizeLimit && quantizeLimits(c.im, step)) ++limited;
  return limited;
}

}  // namespace spq
