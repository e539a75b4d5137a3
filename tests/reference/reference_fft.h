// The transform of one block written out step by step, the way the packed
// format defines it: a bit-reversal reordering computed index by index, then
// butterfly stages whose twiddle is a running product formed anew in every
// stage of every call, every operation in long double and rounded to double
// where stored, then the scaling of the inverse.
//
// It is deliberately the plain version. The tests use it as the oracle that
// the optimised FFT must match bit for bit.
#pragma once

#include <cstdint>

#include "codec/extended_complex.h"

namespace spq::test {

// Transforms size elements of data in place (size 0 or a power of two), with
// the same meaning of direction as FFT::transform.
void referenceTransform(Complex* data, std::int16_t size, std::int16_t direction) noexcept;

}  // namespace spq::test
