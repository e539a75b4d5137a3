// In-place complex discrete Fourier transform of one block: iterative radix-2
// decimation-in-time Cooley–Tukey, a bit-reversal reordering followed by
// butterfly stages of half-width 1, 2, 4, ...
//
// The order of operations and their precision fix the coefficients stored in
// packed files, so they are exactly these: one sine and one cosine per stage,
// the twiddle factor kept as a running product rounded at every
// multiplication (no sine or cosine per pass, no exact values for special
// angles), and every arithmetic step done with a 64-bit significand and rounded to
// double where stored.
//
// What does not depend on the block (the exchanges of the reordering, and
// the running product's values for directions +1 and -1) is worked out once
// per size, by exactly those operations, and shared by every FFT of that
// size; tests/reference/reference_fft.h holds the transform done step by step, which
// this one must match bit for bit.
//
// Direction +1 computes X[m] = sum x[n] e^(+2 pi i n m / size), unscaled;
// direction -1 computes the inverse, (1/size) sum X[m] e^(-2 pi i n m / size).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "codec/extended_complex.h"
#include "codec/kernel_path.h"

namespace spq {

namespace vector_transform {
struct LaneKernels;
}

namespace fft_detail {
struct Plan;

// The step factor (cos theta, sin theta) of the stage of half-width half,
// theta = direction * pi / half: the only values of the transform that come
// from the platform's mathematical library.
Complex stepFactor(std::int16_t direction, int half) noexcept;
}  // namespace fft_detail

class FFT {
 public:
  // Thrown by operator[] for an index outside 0 to size - 1.
  class RangeError : public std::exception {
   public:
    const char* what() const noexcept override { return "FFT index out of range"; }
  };

  // Picks the constructor of a transform that holds no elements of its own
  // and runs on buffers its caller owns (the block encoder's and decoder's).
  struct CallerBuffers {};
  static constexpr CallerBuffers kCallerBuffers{};

  // size: the number of points, 0 or a power of two; path: the kernels
  // that transform and estimate run on. std::invalid_argument for another
  // size, or a path this processor lacks. The elements are left
  // uninitialised until loaded.
  explicit FFT(std::int16_t size, KernelPath path = defaultKernelPath());
  // The same transform without elements of its own: only the overloads
  // that take the caller's elements may run (data() is null).
  FFT(std::int16_t size, KernelPath path, CallerBuffers);

  KernelPath path() const noexcept { return path_; }

  std::int16_t size() const noexcept { return size_; }
  // floor(log2 size), or -1 for an empty transform.
  std::int16_t bits() const noexcept { return bits_; }

  // i with its low bits() bits in reverse order; 0 when bits() <= 0.
  std::int16_t bitReverse(std::int16_t i) const noexcept;

  // Loads element i of the transform's own with (x[i], 0), for size()
  // values of x.
  void setReal(const double* x) noexcept;
  // Loads element i with x[i], for size() values of x.
  void setComplex(const Complex* x) noexcept;

  // Transforms all elements in place. +1 is the forward transform, -1 the
  // inverse including the division by size(); any other direction runs the
  // stages with angle direction * pi / half and scales nothing.
  void transform(std::int16_t direction) noexcept { transform(direction, data_.get()); }
  // The same on the size() elements of a buffer the caller owns, so that
  // the caller puts its values straight into the transform's input.
  void transform(std::int16_t direction, Complex* elements) const noexcept;

  // The transform of the loaded elements in plain double arithmetic, the
  // parts of its results into re and im (size() values each), the elements
  // left as they are. Returns how far each part may lie from the part that
  // transform(direction) stores: a bound that makes the estimate enough to
  // settle every stored value that cannot change within it
  // (estimate_decisions.h). Nothing where no vector path runs, for other
  // directions, or for elements too large, too small or not numbers for
  // the bound to hold.
  std::optional<double> estimateWithBound(std::int16_t direction, double* re,
                                          double* im) const noexcept {
    return estimateWithBound(direction, data_.get(), re, im);
  }
  // The same of the size() elements of a buffer the caller owns.
  std::optional<double> estimateWithBound(std::int16_t direction, const Complex* elements,
                                          double* re, double* im) const noexcept;

  // The size() elements of the transform's own, for loops over the whole
  // block; null on a transform of its caller's buffers.
  Complex* data() noexcept { return data_.get(); }
  const Complex* data() const noexcept { return data_.get(); }

  // One element of the transform's own (the tests and tools reach them so;
  // the block encoder and decoder use their own buffers): RangeError for
  // an index outside the block, or on a transform of its caller's buffers.
  Complex& operator[](std::int16_t i) {
    if (i < 0 || i >= size_ || !data_) throw RangeError();
    return data_[i];
  }
  const Complex& operator[](std::int16_t i) const {
    if (i < 0 || i >= size_ || !data_) throw RangeError();
    return data_[i];
  }

 private:
  void reorder(Complex* elements) const noexcept;
  void runStages(std::int16_t direction, Complex* elements) const noexcept;
  void scaleBySize(Complex* elements) const noexcept;
  // The vector kernels where they can run this transform, else null.
  const vector_transform::LaneKernels* vectorKernels(std::int16_t direction) const noexcept;

  std::unique_ptr<Complex[]> data_;  // null for a transform on its caller's buffers
  std::int16_t size_;
  std::int16_t bits_;
  // The work that every transform of this size repeats, done once per
  // process and shared; null for size 0.
  const fft_detail::Plan* plan_ = nullptr;
  KernelPath path_;
  // The kernels of path_ where they take this size, else null.
  const vector_transform::LaneKernels* kernels_ = nullptr;
};

}  // namespace spq
