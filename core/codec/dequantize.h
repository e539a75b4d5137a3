// How a stored coefficient part becomes a value of the inverse transform's
// input again: the scalar definition, which every vector path matches bit
// for bit (coefficient_lanes.h).
#pragma once

#include <cstdint>

#include "codec/extended_arithmetic.h"
#include "codec/quantize.h"

namespace spq {

// Where a stored value v is put within the cell of quotients it stands for:
// the quantiser truncates, so v > 0 stands for [v, v + 1) steps and v < 0
// for (v - 1, v].
enum class Restore {
  // At the cell's edge nearer 0: v * factor, the packed format's own
  // restore, which every reader of the format gives.
  Standard,
  // At the cell's middle: sign(v) * (|v| + 0.5) * factor, which halves the
  // typical error of a part; 0 stays 0, and +-32767 (and -32768, never
  // written) stay as they are, since the quantiser may have limited them.
  Midpoint,
};

// The multiple of factor that restore gives a stored value: v itself, or
// v +- 0.5 for the midpoint. Exact in a double, with at most 16 significant
// bits, like v itself.
inline double restoredMultiple(std::int16_t stored, Restore restore) noexcept {
  const double value = stored;
  if (restore == Restore::Standard || stored == 0 || stored >= kQuantizeLimit ||
      stored <= -kQuantizeLimit) {
    return value;
  }
  return stored > 0 ? value + 0.5 : value - 0.5;
}

// The dequantised part: restoredMultiple(stored, restore) * factor evaluated
// with a 64-bit significand and rounded to double where it is stored, as the
// standard product stored * factor is. The midpoint's product has at most
// 16 + 53 bits, as the standard one, so the vector paths' error-free
// product test decides it the same way.
inline double dequantize(std::int16_t stored, double factor, Restore restore) noexcept {
  if (restore == Restore::Standard) return extended::integerProduct(stored, factor);
  return extended::product(restoredMultiple(stored, restore), factor);
}

}  // namespace spq
