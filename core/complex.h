// The complex value that the transform works on: two IEEE 754 doubles, the
// real part first. Its arithmetic is part of the packed file format: every
// operation is evaluated in long double (a 64-bit significand on x87) and
// each component is rounded to double once, where it is stored.
#pragma once

namespace spq {

struct Complex {
  double re;
  double im;
};

inline Complex operator+(Complex a, Complex b) noexcept {
  // One extended-precision operation per component, rounded to double.
  return {static_cast<double>(static_cast<long double>(a.re) + b.re),
          static_cast<double>(static_cast<long double>(a.im) + b.im)};
}

inline Complex operator-(Complex a, Complex b) noexcept {
  return {static_cast<double>(static_cast<long double>(a.re) - b.re),
          static_cast<double>(static_cast<long double>(a.im) - b.im)};
}

// a × b: each component formed from its two partial products in long double
// and rounded to double once.
inline Complex operator*(Complex a, Complex b) noexcept {
  const long double re =
      static_cast<long double>(a.re) * b.re - static_cast<long double>(a.im) * b.im;
  const long double im =
      static_cast<long double>(a.im) * b.re + static_cast<long double>(a.re) * b.im;
  return {static_cast<double>(re), static_cast<double>(im)};
}

inline Complex& operator*=(Complex& a, Complex b) noexcept { return a = a * b; }

}  // namespace spq
