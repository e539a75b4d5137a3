#include "reference_fft.h"

#include <cmath>
#include <utility>

namespace spq::test {
namespace {

// The double nearest to pi.
constexpr double kPi = 3.141592653589793;

int countBits(int size) noexcept {
  int count = 0;
  for (int d = size; d != 0; d /= 2) ++count;
  return count - 1;
}

int bitReverse(int i, int bits) noexcept {
  int reversed = 0;
  for (int b = 0; b < bits; ++b) {
    reversed = 2 * reversed + (i & 1);
    i /= 2;
  }
  return reversed;
}

}  // namespace

void referenceTransform(Complex* data, std::int16_t size, std::int16_t direction) noexcept {
  const int bits = countBits(size);
  for (int i = 0; i < size; ++i) {
    const int j = bitReverse(i, bits);
    if (j > i) std::swap(data[i], data[j]);
  }

  for (int half = 1; half < size; half *= 2) {
    const int step = 2 * half;
    // Product first, then the quotient, in long double; theta is stored as a double.
    const auto theta = static_cast<double>(static_cast<long double>(direction) * kPi / half);
    const Complex stepFactor{std::cos(theta), std::sin(theta)};
    Complex twiddle{1.0, 0.0};
    for (int j = 0; j < half; ++j) {
      for (int k = j; k < size; k += step) {
        const Complex t = twiddle * data[k + half];
        data[k + half] = data[k] - t;
        data[k] = data[k] + t;
      }
      twiddle *= stepFactor;
    }
  }

  if (direction == -1) {
    const long double divisor = size;
    for (int i = 0; i < size; ++i) {
      // Each quotient in long double, rounded to double.
      data[i].re = static_cast<double>(data[i].re / divisor);
      data[i].im = static_cast<double>(data[i].im / divisor);
    }
  }
}

}  // namespace spq::test
