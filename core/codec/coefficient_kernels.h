// The per-coefficient work of the block encoder and decoder on the vector
// path given to each (kernel_path.h), through that path's table of lane
// kernels: the same results as the scalar loops of block_encoder.cpp and
// block_decoder.cpp, bit for bit, which stay the definition and run
// wherever these return nothing (the scalar path, or values the lanes do
// not decide). count: a multiple of 8.
//
// Each function comes twice: given the table (laneKernels of
// vector/lane_kernels.h, null on the scalar path), which the encoder and
// decoder look up once when they are made, or given the path, whose table
// it then looks up (for the tests, the benchmarks and the fuzz targets).
#pragma once

#include <cstdint>
#include <optional>

#include "codec/dequantize.h"
#include "codec/extended_complex.h"
#include "codec/kernel_path.h"

namespace spq {

namespace vector_transform {
struct LaneKernels;
}
using LaneKernels = vector_transform::LaneKernels;

// The encoder's work on count coefficients: those whose magnitude,
// sqrt(re^2 + im^2) evaluated with a 64-bit significand, is at least
// threshold have both parts quantised with step (quantize.h), the others
// become 0; the real parts go to realBytes and the imaginary parts to
// imagBytes, two little-endian bytes each. Returns the number of parts
// whose quotient was limited to +-32767, or nothing, having written
// nothing, on the scalar path or where the values are outside what
// the vector lanes decide (a threshold or step near the ends of the double
// range, say).
std::optional<int> quantizeCoefficients(KernelPath path, const Complex* coefficients, int count,
                                        double threshold, double step, std::uint8_t* realBytes,
                                        std::uint8_t* imagBytes) noexcept;
std::optional<int> quantizeCoefficients(const LaneKernels* kernels, const Complex* coefficients,
                                        int count, double threshold, double step,
                                        std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept;

// The decoder's dequantisation: element i = (dequantize(stored[i], factor,
// restore), dequantize(stored[count + i], factor, restore)) of
// dequantize.h. Returns false, having written nothing, where the scalar
// loop must do it.
bool dequantizeCoefficients(KernelPath path, const std::int16_t* stored, int count, double factor,
                            Restore restore, Complex* elements) noexcept;
bool dequantizeCoefficients(const LaneKernels* kernels, const std::int16_t* stored, int count,
                            double factor, Restore restore, Complex* elements) noexcept;

// The decoder's rounding: Sample i = the real part of element i times 32768
// plus 0.5, evaluated with a 64-bit significand, rounded down and saturated
// to -32768..32767 (0 for a NaN), for i below count, written little-endian
// to sampleBytes. Returns the number of saturated Samples among the first
// limit, or nothing where the scalar loop must do it.
std::optional<int> roundToSamples(KernelPath path, const Complex* elements, int count, int limit,
                                  std::uint8_t* sampleBytes) noexcept;
std::optional<int> roundToSamples(const LaneKernels* kernels, const Complex* elements, int count,
                                  int limit, std::uint8_t* sampleBytes) noexcept;

// The same two results read off the estimate of the transform
// (FFT::estimateWithBound) instead of the stored transform: re[i], im[i] lie
// within bound of the stored parts. The results are those that every
// value within bound gives, which are then the stored ones; nothing, with
// some bytes written, where one coefficient or Sample could come out
// otherwise, or on the scalar path.
std::optional<int> quantizeEstimates(KernelPath path, const double* re, const double* im, int count,
                                     double bound, double threshold, double step,
                                     std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept;
std::optional<int> quantizeEstimates(const LaneKernels* kernels, const double* re, const double* im,
                                     int count, double bound, double threshold, double step,
                                     std::uint8_t* realBytes, std::uint8_t* imagBytes) noexcept;
std::optional<int> roundEstimates(KernelPath path, const double* re, int count, double bound,
                                  int limit, std::uint8_t* sampleBytes) noexcept;
std::optional<int> roundEstimates(const LaneKernels* kernels, const double* re, int count,
                                  double bound, int limit, std::uint8_t* sampleBytes) noexcept;

}  // namespace spq
