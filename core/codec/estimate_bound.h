// How far the transform in plain double arithmetic (the estimate of
// lane_kernels.h) can lie from the stored transform of fft.h, so that a
// block's stored values can be read off the estimate wherever they cannot
// change within that distance (estimate_decisions.h).
#pragma once

namespace spq {

// The largest distance between a part (real or imaginary) of an output of
// the estimate and the same part of the stored transform, per unit of the
// largest part of the input, for a transform of 2^bits points whose
// twiddles are re[i], im[i] for i below count, with the outputs multiplied
// by scale (1, or the inverse's 1 / size). Holds for inputs whose parts
// are 0 or from kSmallestEstimatePart to kLargestEstimatePart in
// magnitude.
double estimateBound(const double* re, const double* im, int count, int bits,
                     double scale) noexcept;

// The range of input parts that estimateBound covers: far from overflow at
// every stage, and far enough from the subnormals that their absolute
// rounding errors vanish in its slack.
inline constexpr double kSmallestEstimatePart = 0x1p-900;
inline constexpr double kLargestEstimatePart = 0x1p400;

}  // namespace spq
