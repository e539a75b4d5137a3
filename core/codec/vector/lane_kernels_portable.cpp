// The estimate, the work read off it and the decoder's per-coefficient work
// on the portable lanes (portable_lanes.h): two doubles in vector types
// that every target compiles, without fused operations. The checked
// transform and the encoder's exact quantisation are not in this table;
// blocks that the estimate does not settle take the scalar operations.
#include <cmath>
#include <cstdint>
#include <optional>

#include "dequantize.h"
#include "estimate_bound.h"
#include "extended_arithmetic.h"
#include "extended_complex.h"
#include "lane_constants.h"
#include "lane_kernels.h"
#include "le_bytes.h"
#include "quantize.h"

// In this order, each using what the ones before define.
// clang-format off
#include "portable_lanes.h"
#include "butterflies.h"
#include "stages.h"
#include "estimate_decisions.h"
#include "coefficient_lanes.h"
#include "kernel_table.h"
// clang-format on

namespace spq::vector_transform {

const LaneKernels kPortableKernels = KernelsOn<PortableLanes>::kTable;

}  // namespace spq::vector_transform
