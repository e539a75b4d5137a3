/*
 * Computes a radix-2 FFT in place on a buffer the object owns. The buffer starts uninitialized, so
 * load it through setReal, setComplex or operator[] before calling transform. That call overwrites
 * the input, and operator[] then gives bounds-checked access to the result.
 */
#include "fft.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace spq {
namespace {

// The double nearest to pi.
constexpr double kPi = 3.141592653589793;

// Halvings until zero, less one: 8 gives 3, and 0 gives -1, which leaves bitReverse's loop
// unentered.
std::int16_t countBits(std::int16_t size) noexcept {
  int count = 0;
  for (int d = size; d != 0; d /= 2) ++count;
  return static_cast<std::int16_t>(count - 1);
}

}  // namespace

FFT::FFT(std::int16_t size) : size_(size), bits_(countBits(size)) {
  if (size < 0 || (size & (size - 1)) != 0) {
    throw std::invalid_argument("FFT size must be 0 or a power of two");
  }
  data_ = std::make_unique_for_overwrite<Complex[]>(static_cast<std::size_t>(size));
}

std::int16_t FFT::bitReverse(std::int16_t i) const noexcept {
  int value = i;
  int reversed = 0;
  for (int b = 0; b < bits_; ++b) {
    reversed = 2 * reversed + (value & 1);
    value /= 2;
  }
  return static_cast<std::int16_t>(reversed);
}

void FFT::setReal(const double* x) noexcept {
  for (int i = 0; i < size_; ++i) data_[i] = {x[i], 0.0};
}

void FFT::setComplex(const Complex* x) noexcept {
  for (int i = 0; i < size_; ++i) data_[i] = x[i];
}

void FFT::transform(std::int16_t direction) noexcept {
  reorder();
  runStages(direction);
  // Only direction -1 divides by the size, so direction 1 followed by -1 restores the input up to
  // rounding.
  if (direction == -1) scaleBySize();
}

Complex& FFT::operator[](std::int16_t i) {
  if (i < 0 || i >= size_) throw RangeError();
  return data_[i];
}

const Complex& FFT::operator[](std::int16_t i) const {
  if (i < 0 || i >= size_) throw RangeError();
  return data_[i];
}

void FFT::reorder() noexcept {
  for (int i = 0; i < size_; ++i) {
    const int j = bitReverse(static_cast<std::int16_t>(i));
    // Swapping only when j > i exchanges each pair once; with size 8, 1 and 4 trade places at i =
    // 1 and stay put at i = 4.
    if (j > i) std::swap(data_[i], data_[j]);
  }
}

void FFT::runStages(std::int16_t direction) noexcept {
  for (int half = 1; half < size_; half *= 2) {
    const int step = 2 * half;
    // Product first, then the quotient, in long double; theta is stored as a double.
    const auto theta = static_cast<double>(static_cast<long double>(direction) * kPi / half);
    const Complex stepFactor{std::cos(theta), std::sin(theta)};
    Complex twiddle{1.0, 0.0};
    for (int j = 0; j < half; ++j) {
      for (int k = j; k < size_; k += step) {
        const Complex t = twiddle * data_[k + half];
        data_[k + half] = data_[k] - t;
        data_[k] = data_[k] + t;
      }
      // Repeated multiplication accumulates rounding, so calling cos and sin for each j instead
      // would change the result's low bits.
      twiddle *= stepFactor;
    }
  }
}

void FFT::scaleBySize() noexcept {
  const long double divisor = size_;
  for (int i = 0; i < size_; ++i) {
    // Each quotient in long double, rounded to double.
    data_[i].re = static_cast<double>(data_[i].re / divisor);
    data_[i].im = static_cast<double>(data_[i].im / divisor);
  }
}

}  // namespace spq
