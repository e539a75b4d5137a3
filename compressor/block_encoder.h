// The block encoder: one block of samples in, one stored block of the packed
// file out.
#pragma once

#include <cstdint>
#include <ostream>

#include "quantize.h"

namespace spq {

// Scales the first count of samples by 1/32768, fills up to points values
// with zeros, applies the forward transform (unscaled, kernel
// e^(+2 pi i j m / points)), zeroes every coefficient whose magnitude is
// below redparam * 10 (a magnitude equal to it passes; a threshold that is
// not a number passes none) and quantises both parts of every coefficient
// with the step factor.
//
// Writes one progress mark once everything it needs is allocated, then
// appends to out the points real parts followed by the points imaginary
// parts, each a little-endian int16: 4 * points bytes whatever count is.
// Throws std::bad_alloc before writing anything when memory runs out.
// count is taken as at most points; points must be 0 or a power of two.
//
// Returns how many of the quantised parts (real and imaginary counted
// apart) were limited to -32767 or 32767.
int encodeBlock(std::ostream& out, const std::int16_t* samples, std::int16_t points,
                std::int16_t count, double redparam, double factor);

}  // namespace spq
