#include "estimate_bound.h"

#include <algorithm>
#include <cmath>

namespace spq {
namespace {

// The unit roundoff of a double, and of a 64-bit significand.
constexpr double kDoubleUnit = 0x1p-53;
constexpr double kExtendedUnit = 0x1p-64;

}  // namespace

// Both transforms run the same butterflies with the same twiddles, so each
// is compared with the one network evaluated exactly. For a complex vector
// z, let |z| be the largest modulus of its elements; rho the largest
// modulus of a twiddle.
//
// The exact butterfly a' = a + w b, b' = a - w b takes vectors within e of
// each other to vectors within (1 + rho) e, and one of largest modulus m to
// one of at most (1 + rho) m.
//
// One rounded butterfly on inputs of modulus at most m differs from the
// exact one on the same inputs by at most c m:
// - stored: each product part is round53(round64(round64(p1) + round64(p2)))
//   with |p1| + |p2| <= |w| |b| (Cauchy-Schwarz), off by at most
//   (v + 2u + ...) (|p1| + |p2|) <= 1.001 v rho m per part, so sqrt 2 times
//   that in modulus; the sum round53(round64(a + t)) adds 1.001 v |a + t|.
//   c = (sqrt 2 rho + 1 + rho) 1.001 v; 1.5 and 1.01 below cover it.
// - estimate: a product part fma(wr, br, -round(wi bi)) is off by at most
//   2.001 v (|p1| + |p2|), and the sum by v |a + t|: c = (2.83 rho + 1 +
//   rho) v, covered by 2.9 and 1.01.
// (v = 2^-53, u = 2^-64.) Over the stages the error e of either grows as
// e' = (1 + rho) e + c (m + e), with m = (1 + rho)^stage times the input's
// largest modulus, itself at most sqrt 2 times its largest part. The sum of
// both errors bounds their distance; a modulus bounds each part.
//
// The slack of a quarter more covers this arithmetic itself and the
// absolute errors of subnormal results (at most 2^-1075 each, against a
// bound of at least 2^-1000 for inputs of at least kSmallestEstimatePart).
// The decisions that subtract or add the bound cover their own roundings.
double estimateBound(const double* re, const double* im, int count, int bits,
                     double scale) noexcept {
  double rhoSquared = 0;
  for (int i = 0; i < count; ++i) rhoSquared = std::max(rhoSquared, re[i] * re[i] + im[i] * im[i]);
  const double rho = std::sqrt(rhoSquared) * (1 + 4 * kDoubleUnit);
  const double stored = (1.5 * rho + 1.01 * (1 + rho)) * (kDoubleUnit + 8 * kExtendedUnit);
  const double estimate = (2.9 * rho + 1.01 * (1 + rho)) * kDoubleUnit;
  double storedError = 0;
  double estimateError = 0;
  double modulus = std::sqrt(2.0) * (1 + kDoubleUnit);
  for (int stage = 0; stage < bits; ++stage) {
    storedError = (1 + rho) * storedError + stored * (modulus + storedError);
    estimateError = (1 + rho) * estimateError + estimate * (modulus + estimateError);
    modulus *= 1 + rho;
  }
  return (storedError + estimateError) * 1.25 * scale;
}

}  // namespace spq
