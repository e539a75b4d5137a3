// Lanes of doubles for every processor: GCC and clang vector types
// (vector_size), which the compiler maps onto whatever vector registers the
// target has (an SSE2 register for two lanes on baseline x86-64, a NEON
// one on aarch64), or onto scalar operations. No intrinsics, and no
// fused operations: mulAdd and mulSub round the product and the sum apart
// (the build's -ffp-contract=off keeps it so), which the estimate's bound
// and the decisions cover (docs/design.md).
//
// Only the estimate and the work read off it, and the decoder's
// dequantisation and rounding, run on these lanes; the checked transform
// and the encoder's exact quantisation need fused products and stay on the
// scalar operations (kernel_table.h leaves them out where kFused is false).
// Included by lane_kernels_portable.cpp.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace spq::vector_transform {
namespace {

// Two doubles, in a vector type of 16 bytes: the size of an SSE2 or a NEON
// register, so that no vector crosses a call in a form the target's ABI
// does not have.
struct PortableLanes {
  static constexpr int N = 2;
  static constexpr int kLanes = N;
  static constexpr bool kFused = false;
  typedef double D __attribute__((vector_size(16)));
  // A lane mask: all ones or all zeros in each lane, as the comparisons give it.
  typedef std::int64_t M __attribute__((vector_size(16)));

  static D load(const double* p) {
    D v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(double* p, D v) { std::memcpy(p, &v, sizeof v); }
  static D set1(double x) {
    D v;
    for (int l = 0; l < N; ++l) v[l] = x;
    return v;
  }
  static D add(D a, D b) { return a + b; }
  static D sub(D a, D b) { return a - b; }
  static D mul(D a, D b) { return a * b; }
  // a * b + c and a * b - c, the product rounded first.
  static D mulAdd(D a, D b, D c) { return a * b + c; }
  static D mulSub(D a, D b, D c) { return a * b - c; }
  // The exact a * b - p of the product p = a * b, by Dekker's splitting:
  // exact for parts below 2^996 whose partial products do not underflow.
  static D productError(D a, D b, D p) {
    const D splitter = set1(0x1p27 + 1);
    const D ta = a * splitter;
    const D aHigh = ta - (ta - a);
    const D aLow = a - aHigh;
    const D tb = b * splitter;
    const D bHigh = tb - (tb - b);
    const D bLow = b - bHigh;
    return ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
  }
  static D neg(D a) { return -a; }
  // where ? b : a.
  static D select(D a, D b, M where) { return where ? b : a; }
  // As the x86 instructions do: the second operand where either is not a number.
  static D min(D a, D b) { return a < b ? a : b; }
  static D max(D a, D b) { return a > b ? a : b; }
  static D abs(D a) {
    return std::bit_cast<D>(std::bit_cast<M>(a) & ~std::bit_cast<M>(set1(-0.0)));
  }
  static D bitAnd(D a, D b) { return std::bit_cast<D>(std::bit_cast<M>(a) & std::bit_cast<M>(b)); }
  // Rounded toward minus infinity to a whole number. Below 2^52 in
  // magnitude, adding and taking away 2^52 rounds |a| to a whole number,
  // one too large where it rounded up; from 2^52 every double is whole, and
  // NaNs and infinities stay as they are.
  static D floor(D a) {
    const D big = set1(0x1p52);
    const D magnitude = abs(a);
    const D nearest = (magnitude + big) - big;
    const M sign = std::bit_cast<M>(a) & std::bit_cast<M>(set1(-0.0));
    const D signedNearest = std::bit_cast<D>(std::bit_cast<M>(nearest) | sign);
    const D down = select(signedNearest, signedNearest - set1(1.0), signedNearest > a);
    return select(a, down, magnitude < big);
  }
  static void gatherParts(const Complex* data, const std::int16_t* at, D& re, D& im) {
    for (int l = 0; l < N; ++l) {
      re[l] = data[at[l]].re;
      im[l] = data[at[l]].im;
    }
  }
  // even = p[0], p[2]; odd = p[1], p[3]; and back.
  static void loadDeinterleaved(const double* p, D& even, D& odd) {
    even = D{p[0], p[2]};
    odd = D{p[1], p[3]};
  }
  static void storeInterleaved(double* p, D even, D odd) {
    p[0] = even[0];
    p[1] = odd[0];
    p[2] = even[1];
    p[3] = odd[1];
  }
  static void loadSplit(const Complex* c, D& re, D& im) {
    for (int l = 0; l < N; ++l) {
      re[l] = c[l].re;
      im[l] = c[l].im;
    }
  }
  static void storeJoined(Complex* c, D re, D im) {
    for (int l = 0; l < N; ++l) c[l] = Complex{re[l], im[l]};
  }
  static D loadInt16(const std::int16_t* p) {
    D v;
    for (int l = 0; l < N; ++l) v[l] = p[l];
    return v;
  }
  // Stores the lanes, whole numbers from -32768 to 32767, as 16-bit
  // little-endian integers.
  static void storeInt16(std::uint8_t* p, D a) {
    for (int l = 0; l < N; ++l) writeLE16(p + 2 * l, static_cast<std::int16_t>(a[l]));
  }

  // The comparisons: equal, less and atLeast are false where either
  // operand is not a number, those ending in OrNaN true there.
  static M equal(D a, D b) { return a == b; }
  static M less(D a, D b) { return a < b; }
  static M atLeast(D a, D b) { return a >= b; }
  static M notEqualOrNaN(D a, D b) { return a != b; }
  static M notLessOrNaN(D a, D b) { return ~(a < b); }
  static M every() { return none() - 1; }
  static M none() { return M{}; }
  static M both(M a, M b) { return a & b; }
  static M either(M a, M b) { return a | b; }
  static M butNot(M a, M b) { return a & ~b; }
  static unsigned bits(M m) {
    unsigned result = 0;
    for (int l = 0; l < N; ++l) result |= static_cast<unsigned>(m[l] & 1) << l;
    return result;
  }
  static constexpr unsigned kAll = (1u << N) - 1;
};

}  // namespace
}  // namespace spq::vector_transform
