#include "quantize.h"

#include <cmath>

namespace spq {
namespace {

// The quotient of a magnitude by the step, formed in long double (a 64-bit
// significand) and rounded to double, as it is stored.
double quotient(double magnitude, double step) {
  return static_cast<double>(static_cast<long double>(magnitude) / step);
}

}  // namespace

std::int16_t quantize(double value, double step) {
  // Positive values round down, all others up (-0 and -2.75 alike): the
  // quotient is truncated toward zero.
  double q = value > 0 ? std::floor(quotient(value, step)) : -std::floor(quotient(-value, step));
  // Checked before any conversion to an integer: a NaN or out-of-range
  // double has no integer value to convert to.
  if (std::isnan(q)) return 0;
  if (q > kQuantizeLimit) q = kQuantizeLimit;
  if (q < -kQuantizeLimit) q = -kQuantizeLimit;
  return static_cast<std::int16_t>(q);
}

}  // namespace spq
