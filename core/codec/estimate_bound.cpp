#include "codec/estimate_bound.h"

#include <algorithm>
#include <cmath>

namespace spq {
namespace {

// The unit roundoff of a double, and of a 64-bit significand.
constexpr double kDoubleUnit = 0x1p-53;
constexpr double kExtendedUnit = 0x1p-64;

}  // namespace

// The bound's proof, step by step, is in docs/design.md ("The estimate's
// bound"): each rounded butterfly off the exact one by at most c times its
// inputs' modulus (stored and estimated apart), the errors grown stage by
// stage, their sum with a quarter's slack.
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
