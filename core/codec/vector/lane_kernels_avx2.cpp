// The transform, its estimate and the per-coefficient work settled from it
// on four lanes of doubles (AVX2 and FMA). Only the functions of this file
// are compiled for those instructions; they run only through kAvx2Kernels,
// on a processor that has them.
#include <immintrin.h>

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

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// In this order, each using what the ones before define.
// clang-format off
#include "codec/vector/x86_lanes.h"
#include "codec/vector/butterflies.h"
#include "codec/vector/stages.h"
#include "codec/vector/estimate_decisions.h"
#include "codec/vector/coefficient_lanes.h"
#include "codec/vector/kernel_table.h"
// clang-format on

namespace spq::vector_transform {

const LaneKernels kAvx2Kernels = KernelsOn<Avx2Lanes>::kTable;

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
