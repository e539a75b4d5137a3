// The complex value that the transform works on: two IEEE 754 doubles, the
// real part first. Its arithmetic is part of the packed file format: every
// operation is evaluated with a 64-bit significand and each component is
// rounded to double once, where it is stored (extended_arithmetic.h).
#pragma once

#include "codec/extended_arithmetic.h"

namespace spq {

struct Complex {
  double re;
  double im;
};

inline Complex operator+(Complex a, Complex b) noexcept {
  return {extended::sum(a.re, b.re), extended::sum(a.im, b.im)};
}

inline Complex operator-(Complex a, Complex b) noexcept {
  return {extended::difference(a.re, b.re), extended::difference(a.im, b.im)};
}

// a × b: each component formed from its two partial products at 64 bits and
// rounded to double once.
inline Complex operator*(Complex a, Complex b) noexcept {
  return {extended::productDifference(a.re, b.re, a.im, b.im),
          extended::productSum(a.im, b.re, a.re, b.im)};
}

inline Complex& operator*=(Complex& a, Complex b) noexcept { return a = a * b; }

}  // namespace spq
