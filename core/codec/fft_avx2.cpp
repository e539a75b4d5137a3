// The transform, its estimate and the per-coefficient work settled from it
// on four lanes of doubles (AVX2 and FMA). Only the functions of this file
// are compiled for those instructions; they run only through kAvx2Kernels,
// on a processor that has them.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "complex.h"
#include "estimate_bound.h"
#include "extended_arithmetic.h"
#include "lane_constants.h"
#include "le_bytes.h"
#include "quantize.h"
#include "vector_transform.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

// In this order, each using what the ones before define.
// clang-format off
#include "vector_lanes.h"
#include "vector_transform_impl.h"
#include "vector_transform_steps.h"
#include "estimate_kernels_impl.h"
#include "coefficient_lanes.h"
#include "lane_kernels_impl.h"
// clang-format on

namespace spq::vector_transform {

const LaneKernels kAvx2Kernels = KernelsOn<lanes::Avx2>::kTable;

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
