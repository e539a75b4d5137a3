// The estimate, the work read off it and the decoder's per-coefficient work
// on the portable lanes (portable_lanes.h): two doubles in vector types
// that every target compiles, without fused operations. The checked
// transform and the encoder's exact quantisation are not in this table;
// blocks that the estimate does not settle take the scalar operations.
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
#include "codec/vector/portable_lanes.h"
#include "codec/vector/butterflies.h"
#include "codec/vector/stages.h"
#include "codec/vector/estimate_decisions.h"
#include "codec/vector/coefficient_lanes.h"
#include "codec/vector/kernel_table.h"
// clang-format on

namespace spq::vector_transform {

const LaneKernels kPortableKernels = KernelsOn<PortableLanes>::kTable;

}  // namespace spq::vector_transform
