// The transform, its estimate and the per-coefficient work on two lanes of
// doubles in NEON registers (aarch64), with fused multiply-adds. NEON is
// part of every aarch64 processor; neonProductsFused checks at start-up
// that the fused operation really rounds once, as the checked arithmetic
// relies on.
#include <cmath>
#include <cstdint>
#include <optional>

#include "codec/dequantize.h"
#include "codec/estimate_bound.h"
#include "codec/extended_arithmetic.h"
#include "codec/extended_complex.h"
#include "codec/le_bytes.h"
#include "codec/quantize.h"
#include "codec/vector/lane_constants.h"
#include "codec/vector/lane_kernels.h"

// In this order, each using what the ones before define.
// clang-format off
#include "codec/vector/neon_lanes.h"
#include "codec/vector/butterflies.h"
#include "codec/vector/stages.h"
#include "codec/vector/estimate_decisions.h"
#include "codec/vector/coefficient_lanes.h"
#include "codec/vector/kernel_table.h"
// clang-format on

namespace spq::vector_transform {

const LaneKernels kNeonKernels = KernelsOn<NeonLanes>::kTable;

bool neonProductsFused() noexcept {
  // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60: the product rounds the last term
  // away, and only a fused a * b - p gives it back exactly.
  volatile double factor = 1 + 0x1p-30;
  const NeonLanes::D a = NeonLanes::set1(factor);
  const NeonLanes::D p = NeonLanes::mul(a, a);
  double error[2];
  NeonLanes::store(error, NeonLanes::fmsub(a, a, p));
  return error[0] == 0x1p-60 && error[1] == 0x1p-60;
}

}  // namespace spq::vector_transform
