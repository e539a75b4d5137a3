// The transform of fft.cpp, lane by lane, for the vector paths. Included by
// lane_kernels_avx2.cpp and lane_kernels_avx512.cpp after their target pragma, with the lane
// types of x86_lanes.h.
//
// Every stored value must be the one that the 64-bit-significand evaluation
// gives: a sum a + b is round53(round64(a + b)), a product component
// round53(round64(round64(a1 b1) + round64(a2 b2))). Plain double arithmetic
// gives the exactly rounded value, which is the same except near a rounding
// boundary of the double result. So each operation is done with error-free
// transformations (the product's error by FMA, the sum's by TwoSum), which
// tell how far the exact value lies from the double computed; where the
// extended evaluation cannot reach a boundary from there, the double is the
// stored value. Sums of parts within a factor 2^10 of each other are exact
// at 64 bits and need no test; products that nearly cancel get a second,
// exact look at their partial products' roundings. A lane still undecided
// (a few in a thousand butterflies, and every lane with values outside the
// range where the error terms are exact, or not finite) is done again by
// the scalar Complex operations, which are the definition.
//
// The same stages also run with Plain butterflies, in plain double
// arithmetic without any test: the estimate of FFT::estimateWithBound, whose
// distance from the stored values estimate_bound.h bounds.
#pragma once

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// The lanes of doubles of V, and its lane masks.
template <class V>
using Doubles = typename V::D;
template <class V>
using Mask = typename V::M;

// How many bits of lanes are set: nearly always none, so a loop over the
// set bits (without the population-count instruction that baseline x86-64
// lacks, and whose library call would cost more).
[[gnu::always_inline]] inline int countLanes(unsigned lanes) {
  int count = 0;
  for (; lanes != 0; lanes &= lanes - 1) ++count;
  return count;
}

// a + b = s + e exactly; returns s.
template <class V>
[[gnu::always_inline]] inline Doubles<V> twoSum(Doubles<V> a, Doubles<V> b, Doubles<V>& e) {
  const Doubles<V> s = V::add(a, b);
  const Doubles<V> z = V::sub(s, a);
  e = V::add(V::sub(a, V::sub(s, z)), V::sub(b, z));
  return s;
}

// Whether s is the stored value of a sum whose exact value is s + e (|e| at
// most half the gap to s's neighbour on e's side): either e grown by
// kGrowth still rounds back to s, or e is a power of two, which then can
// only be that half gap itself: the exact value is a midpoint, which the
// 64-bit rounding keeps and the rounding to double resolves to even, as the
// double sum does. (Sums that carry into the next binade end on such a tie
// half the time.) Where the lanes do not fuse mulAdd, the grown term is
// rounded once more, by at most 2^-53 of itself: still more than 2^-10 of
// a unit beyond e.
template <class V>
[[gnu::always_inline]] inline Mask<V> sumDecided(Doubles<V> s, Doubles<V> e) {
  return V::either(V::equal(V::mulAdd(e, V::set1(kGrowth), s), s),
                   V::equal(V::bitAnd(e, V::set1(kSignificandBits)), V::set1(0.0)));
}

// a + b; ok is cleared in lanes where the double sum might not be the stored one.
template <class V>
[[gnu::always_inline]] inline Doubles<V> checkedSum(Doubles<V> a, Doubles<V> b, Mask<V>& ok) {
  const Doubles<V> s = V::add(a, b);
  const Doubles<V> z = V::sub(s, a);
  const Doubles<V> e = V::add(V::sub(a, V::sub(s, z)), V::sub(b, z));
  ok = V::both(ok, sumDecided<V>(s, e));
  return s;
}

// a - b, likewise.
template <class V>
[[gnu::always_inline]] inline Doubles<V> checkedDifference(Doubles<V> a, Doubles<V> b,
                                                           Mask<V>& ok) {
  const Doubles<V> s = V::sub(a, b);
  const Doubles<V> z = V::sub(s, a);
  const Doubles<V> e = V::sub(V::sub(a, V::sub(s, z)), V::add(b, z));
  ok = V::both(ok, sumDecided<V>(s, e));
  return s;
}

// a1 b1 + a2 b2 as one product component; ok is cleared where undecided.
// The 64-bit evaluation ends on a value D within reach of the exact value
// x, and rounds it to double once; rounding is monotonic, so where the two
// ends of [x - reach, x + reach] round to the same double, so does D.
template <class V>
[[gnu::always_inline]] inline Doubles<V> checkedDot(Doubles<V> a1, Doubles<V> b1, Doubles<V> a2,
                                                    Doubles<V> b2, Mask<V>& ok) {
  const Doubles<V> p1 = V::mul(a1, b1);
  const Doubles<V> e1 = V::fmsub(a1, b1, p1);
  const Doubles<V> p2 = V::mul(a2, b2);
  const Doubles<V> e2 = V::fmsub(a2, b2, p2);
  // p1 + p2 = s + es exactly (TwoSum); x = s + es + e1 + e2 = s + t, up to
  // the rounding of t (below 2^-100 (|p1| + |p2|)).
  const Doubles<V> s = V::add(p1, p2);
  const Doubles<V> z = V::sub(s, p1);
  const Doubles<V> es = V::add(V::sub(p1, V::sub(s, z)), V::sub(p2, z));
  const Doubles<V> t = V::add(V::add(e1, e2), es);
  const Doubles<V> magnitude = V::add(V::abs(p1), V::abs(p2));
  // A product of parts that are not tiny is at least 2^-960, so the bound is
  // at least 2^-1023, where its rounding stays within the slack of
  // kProductReach; for two zero products it is 0.
  const Doubles<V> reach = V::mul(magnitude, V::set1(kProductReach));
  const Doubles<V> low = V::add(s, V::sub(t, reach));
  const Doubles<V> high = V::add(s, V::add(t, reach));
  ok = V::both(ok, V::equal(low, high));
  // Both partial products exactly zero (the parts are never tiny, see
  // butterfly): the result is their double sum, with its sign of zero.
  return V::select(high, s, V::equal(magnitude, V::set1(0.0)));
}

// a1 b1 + a2 b2 again, for lanes where checkedDot could not decide
// because the two products nearly cancel (as in the imaginary parts of an
// inverse transform whose result is real): here the 64-bit roundings of
// the partial products are formed exactly, so the only rounding left
// unknown is that of their sum, at most 2^-64 of the sum itself. ok is
// set in the lanes decided.
template <class V>
[[gnu::noinline]] Doubles<V> cancellingDot(Doubles<V> a1, Doubles<V> b1, Doubles<V> a2,
                                           Doubles<V> b2, Mask<V>& ok) {
  const Doubles<V> p1 = V::mul(a1, b1);
  const Doubles<V> e1 = V::fmsub(a1, b1, p1);
  const Doubles<V> p2 = V::mul(a2, b2);
  const Doubles<V> e2 = V::fmsub(a2, b2, p2);
  // The 64-bit value of a1 b1 is p1 + r1, with r1 the error e1 rounded to
  // the product's 64-bit unit, 2^-63 of its power of two (ties to even: p1
  // is a multiple of 2^11 units). Adding and subtracting 1.5 2^52 units
  // (the rounder) rounds to that unit. Where p1 is a power of two and the exact product
  // lies below it, the unit is half as large: such lanes stay undecided.
  const Doubles<V> rounder1 = V::mul(V::bitAnd(p1, V::set1(kExponentBits)), V::set1(0x1.8p-11));
  const Doubles<V> rounder2 = V::mul(V::bitAnd(p2, V::set1(kExponentBits)), V::set1(0x1.8p-11));
  const Doubles<V> r1 = V::sub(V::add(e1, rounder1), rounder1);
  const Doubles<V> r2 = V::sub(V::add(e2, rounder2), rounder2);
  const Mask<V> clear =
      V::both(V::either(V::notEqualOrNaN(V::bitAnd(p1, V::set1(kSignificandBits)), V::set1(0.0)),
                        V::equal(e1, V::set1(0.0))),
              V::either(V::notEqualOrNaN(V::bitAnd(p2, V::set1(kSignificandBits)), V::set1(0.0)),
                        V::equal(e2, V::set1(0.0))));
  // The exact sum of the two 64-bit values, as sz + rest, every step by
  // TwoSum: s + es = p1 + p2, y + ey = r1 + r2, z + ez = y + es,
  // sz + esz = s + z.
  Doubles<V> es;
  const Doubles<V> s = twoSum<V>(p1, p2, es);
  Doubles<V> ey;
  const Doubles<V> y = twoSum<V>(r1, r2, ey);
  Doubles<V> ez;
  const Doubles<V> z = twoSum<V>(y, es, ez);
  Doubles<V> esz;
  const Doubles<V> sz = twoSum<V>(s, z, esz);
  const Doubles<V> rest = V::add(esz, V::add(ey, ez));
  const Doubles<V> reach = V::fmadd(V::abs(sz), V::set1(0x1p-64 * (1.0 + 0x1p-20)),
                                    V::mul(V::abs(rest), V::set1(0x1p-50)));
  const Doubles<V> low = V::add(sz, V::sub(rest, reach));
  const Doubles<V> high = V::add(sz, V::add(rest, reach));
  // An exact zero sum: the 64-bit sum is +0 too.
  const Mask<V> zero =
      V::both(V::equal(sz, V::set1(0.0)),
              V::both(V::equal(esz, V::set1(0.0)), V::equal(V::add(ey, ez), V::set1(0.0))));
  ok = V::both(clear, V::either(V::equal(low, high), zero));
  return V::select(high, sz, zero);
}

// Lanes whose part v is 0 or at least kSmallestPart in magnitude (or not a
// number, which the arithmetic itself flags).
template <class V>
[[gnu::always_inline]] inline Mask<V> notTiny(Doubles<V> v) {
  // 0 becomes all ones, a NaN pattern, which is never less.
  return V::notLessOrNaN(V::bitsMinusOne(V::abs(v)), V::set1(kSmallestPart));
}

// Lanes where a + b and a - b are exact with a 64-bit significand, so that
// the double results are the stored ones without further test: one part is
// 0, or the larger is at most 2^10 times the smaller (then the exact sum has
// at most 53 + 10 + 1 significant bits). A lane with one NaN part may pass:
// both evaluations then give that NaN, quieted; two NaN parts never meet
// here, as a NaN product leaves its lane undecided.
template <class V>
[[gnu::always_inline]] inline Mask<V> exactInExtended(Doubles<V> a, Doubles<V> b) {
  const Doubles<V> absA = V::abs(a);
  const Doubles<V> absB = V::abs(b);
  const Doubles<V> smaller = V::min(absA, absB);
  const Doubles<V> larger = V::max(absA, absB);
  return V::either(V::notLessOrNaN(V::mul(smaller, V::set1(0x1p10)), larger),
                   V::equal(smaller, V::set1(0.0)));
}

// One butterfly per lane with the twiddle (wr, wi): t = w b, then
// b' = a - t and a' = a + t. Returns the lanes whose results are the stored
// values (bit l for lane l); the others must be done again by redoStage.
template <class V>
[[gnu::always_inline]] inline unsigned checkedButterfly(Doubles<V>& ar, Doubles<V>& ai,
                                                        Doubles<V>& br, Doubles<V>& bi,
                                                        Doubles<V> wr, Doubles<V> wi) {
  Mask<V> ok = V::both(notTiny<V>(br), notTiny<V>(bi));
  Mask<V> realOk = ok;
  Mask<V> imagOk = ok;
  Doubles<V> tr = checkedDot<V>(wr, br, V::neg(wi), bi, realOk);
  Doubles<V> ti = checkedDot<V>(wi, br, wr, bi, imagOk);
  // The second look replaces only the lanes that the first left undecided:
  // where both partial products are zeros, checkedDot has the sign of their
  // sum and cancellingDot's chain of sums would not keep it.
  if (V::bits(realOk) != V::kAll) [[unlikely]] {
    Mask<V> second;
    const Doubles<V> again = cancellingDot<V>(wr, br, V::neg(wi), bi, second);
    tr = V::select(tr, again, V::butNot(second, realOk));
    realOk = V::both(ok, V::either(realOk, second));
  }
  if (V::bits(imagOk) != V::kAll) [[unlikely]] {
    Mask<V> second;
    const Doubles<V> again = cancellingDot<V>(wi, br, wr, bi, second);
    ti = V::select(ti, again, V::butNot(second, imagOk));
    imagOk = V::both(ok, V::either(imagOk, second));
  }
  ok = V::both(realOk, imagOk);
  if (V::bits(V::both(exactInExtended<V>(ar, tr), exactInExtended<V>(ai, ti))) == V::kAll)
      [[likely]] {
    br = V::sub(ar, tr);
    ar = V::add(ar, tr);
    bi = V::sub(ai, ti);
    ai = V::add(ai, ti);
  } else {
    br = checkedDifference<V>(ar, tr, ok);
    ar = checkedSum<V>(ar, tr, ok);
    bi = checkedDifference<V>(ai, ti, ok);
    ai = checkedSum<V>(ai, ti, ok);
  }
  return V::bits(ok);
}

// The same butterfly in plain double arithmetic (each product component
// by mulSub or mulAdd: one rounding on lanes that fuse them, two on the
// portable lanes; the estimate's bound holds for both), for the estimate:
// every lane counts as done.
template <class V>
[[gnu::always_inline]] inline unsigned plainButterfly(Doubles<V>& ar, Doubles<V>& ai,
                                                      Doubles<V>& br, Doubles<V>& bi, Doubles<V> wr,
                                                      Doubles<V> wi) {
  const Doubles<V> tr = V::mulSub(wr, br, V::mul(wi, bi));
  const Doubles<V> ti = V::mulAdd(wr, bi, V::mul(wi, br));
  br = V::sub(ar, tr);
  ar = V::add(ar, tr);
  bi = V::sub(ai, ti);
  ai = V::add(ai, ti);
  return V::kAll;
}

// How the stages do their butterflies: Checked gives the stored values,
// done again where undecided; Plain gives the estimate, never done again.
struct Checked {
  template <class V>
  [[gnu::always_inline]] static unsigned butterfly(Doubles<V>& ar, Doubles<V>& ai, Doubles<V>& br,
                                                   Doubles<V>& bi, Doubles<V> wr, Doubles<V> wi) {
    return checkedButterfly<V>(ar, ai, br, bi, wr, wi);
  }
};
struct Plain {
  template <class V>
  [[gnu::always_inline]] static unsigned butterfly(Doubles<V>& ar, Doubles<V>& ai, Doubles<V>& br,
                                                   Doubles<V>& bi, Doubles<V> wr, Doubles<V> wi) {
    return plainButterfly<V>(ar, ai, br, bi, wr, wi);
  }
};

// The elements of one stage, split into parts: the stage reads from one
// pair of arrays and writes to the other, so that the inputs of a lane
// whose result is undecided are still there when it is done again.
struct StageArrays {
  const double* fromRe;
  const double* fromIm;
  double* toRe;
  double* toIm;
};

// Does again, by the scalar Complex operations, the butterfly of every lane
// that decided leaves out: decided[v] holds the decided lanes of the v-th
// vector butterfly of the stage, whose lane l pairs the elements
// layout.first(v, l) and that plus layout.half, with the twiddle
// twiddleRe/Im[layout.twiddle(v, l)].
template <class Layout>
[[gnu::noinline, gnu::cold]] void redoStage(const StageArrays& arrays, const double* twiddleRe,
                                            const double* twiddleIm, const unsigned char* decided,
                                            int vectors, unsigned all, const Layout& layout) {
  for (int v = 0; v < vectors; ++v) {
    if (decided[v] == all) continue;
    for (int l = 0; (1u << l) <= all; ++l) {
      if ((decided[v] & (1u << l)) != 0) continue;
      const int first = layout.first(v, l);
      const int second = first + layout.half;
      const int k = layout.twiddle(v, l);
      const Complex a{arrays.fromRe[first], arrays.fromIm[first]};
      const Complex t = Complex{twiddleRe[k], twiddleIm[k]} *
                        Complex{arrays.fromRe[second], arrays.fromIm[second]};
      const Complex b = a - t;
      const Complex c = a + t;
      arrays.toRe[first] = c.re;
      arrays.toIm[first] = c.im;
      arrays.toRe[second] = b.re;
      arrays.toIm[second] = b.im;
    }
  }
}

// The stage of half-width half >= V::kLanes: in each group of 2 half
// elements, the butterflies take V::kLanes consecutive passes at a time.
template <class V>
struct ContiguousLayout {
  int half;
  int first(int v, int l) const {
    const int perGroup = half / V::kLanes;
    return (v / perGroup) * 2 * half + (v % perGroup) * V::kLanes + l;
  }
  int twiddle(int v, int l) const { return half - 1 + (v % (half / V::kLanes)) * V::kLanes + l; }
};

// The largest number of vector butterflies in one stage.
inline constexpr int kMostVectors = kMaxSize / 2;

template <class V, class Arithmetic>
inline void contiguousStage(const StageArrays& arrays, int size, int half, const double* twiddleRe,
                            const double* twiddleIm) {
  unsigned char decided[kMostVectors];
  unsigned all = V::kAll;
  int v = 0;
  const double* wRe = twiddleRe + (half - 1);
  const double* wIm = twiddleIm + (half - 1);
  for (int start = 0; start < size; start += 2 * half) {
    for (int j = 0; j < half; j += V::kLanes) {
      const int a = start + j;
      const int b = a + half;
      Doubles<V> ar = V::load(arrays.fromRe + a);
      Doubles<V> ai = V::load(arrays.fromIm + a);
      Doubles<V> br = V::load(arrays.fromRe + b);
      Doubles<V> bi = V::load(arrays.fromIm + b);
      const unsigned decidedLanes =
          Arithmetic::template butterfly<V>(ar, ai, br, bi, V::load(wRe + j), V::load(wIm + j));
      V::store(arrays.toRe + a, ar);
      V::store(arrays.toIm + a, ai);
      V::store(arrays.toRe + b, br);
      V::store(arrays.toIm + b, bi);
      decided[v++] = static_cast<unsigned char>(decidedLanes);
      all &= decidedLanes;
    }
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twiddleRe, twiddleIm, decided, v, V::kAll, ContiguousLayout<V>{half});
  }
}

}  // namespace
}  // namespace spq::vector_transform
