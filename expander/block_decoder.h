// Turns one stored block of a packed file back into Samples.
#pragma once

#include <cstdint>
#include <ostream>

namespace spq {

// Decodes one block: coefficient i is (coefficients[i] * factor,
// coefficients[points + i] * factor); the block's Samples are the real parts
// of their inverse transform (scaled by 1/points) at full scale 32768, each
// rounded by roundToSample. Writes "*" to standard output once both working
// arrays exist, then appends the first count Samples (1 to points) to out,
// little-endian, as one write.
//
// coefficients: 2 * points values, the real parts then the imaginary parts.
// points: a power of two (the driver passes 512). factor is taken as it
// comes; a NaN, infinite or huge one gives saturated or zero Samples.
// Throws std::bad_alloc when the working arrays cannot be allocated, before
// anything is written. The outcome of the write is left to the caller.
//
// Returns how many of the Samples written were saturated to the 16-bit range.
int decodeBlock(std::ostream& out, const std::int16_t* coefficients, std::int16_t points,
                std::int16_t count, double factor);

}  // namespace spq
