// spq::FFT with the plain reference transform inside. Linked ahead of the
// core library into spqpack_reference and spqunpack_reference, these
// definitions stand in for core/fft.cpp (whose object the linker then never
// takes from the library; a symbol defined twice would stop the link), so
// those programs differ from spqpack and spqunpack in the transform alone.
#include <stdexcept>

#include "fft.h"
#include "reference_fft.h"

namespace spq {
namespace {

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
  test::referenceTransform(data_.get(), size_, direction);
}

}  // namespace spq
