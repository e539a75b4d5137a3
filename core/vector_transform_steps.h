// The steps of the vector transforms around the stages of half-width 4 and
// more: the bit-reversed gather into split arrays, the first two stages on
// four lanes by shuffles, and the interleaving back with the inverse's
// scaling. Included after vector_transform_impl.h, inside the target pragma.
#pragma once

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// re[k], im[k] = the element that bit reversal brings to position k.
inline void gather(const Complex* data, int size, const std::int16_t* reversed, double* re,
                   double* im) {
  for (int k = 0; k < size; ++k) {
    const Complex c = data[reversed[k]];
    re[k] = c.re;
    im[k] = c.im;
  }
}

// data[k] = (re[k], im[k]) times scale, a power of two (1 or 1 / size). The
// product with a power of two is exact, or in the subnormal range rounded
// once from the exact value, as the extended evaluation rounds it too.
inline void scatter(const double* re, const double* im, int size, double scale, Complex* data) {
  for (int k = 0; k < size; ++k) data[k] = {re[k] * scale, im[k] * scale};
}

// The stage of half-width 1, eight elements at a time: shuffles put
// elements 0 4 2 6 against 1 5 3 7, so that each butterfly has its two
// elements in one lane of two registers. All take the twiddle of index 0.
struct FirstStageLayout {
  int half = 1;
  int first(int v, int l) const { return 8 * v + (l % 2) * 4 + (l / 2) * 2; }
  int twiddle(int, int) const { return 0; }
};

inline void firstStage(const StageArrays& arrays, int size, const double* twRe,
                       const double* twIm) {
  using V = lanes::Avx2;
  unsigned char decided[kMostVectors];
  unsigned all = V::kAll;
  const __m256d wr = _mm256_set1_pd(twRe[0]);
  const __m256d wi = _mm256_set1_pd(twIm[0]);
  for (int k = 0, v = 0; k < size; k += 8, ++v) {
    const __m256d r0 = _mm256_loadu_pd(arrays.fromRe + k);
    const __m256d r1 = _mm256_loadu_pd(arrays.fromRe + k + 4);
    const __m256d i0 = _mm256_loadu_pd(arrays.fromIm + k);
    const __m256d i1 = _mm256_loadu_pd(arrays.fromIm + k + 4);
    __m256d ar = _mm256_unpacklo_pd(r0, r1);
    __m256d br = _mm256_unpackhi_pd(r0, r1);
    __m256d ai = _mm256_unpacklo_pd(i0, i1);
    __m256d bi = _mm256_unpackhi_pd(i0, i1);
    const unsigned lanes = butterfly<V>(ar, ai, br, bi, wr, wi);
    _mm256_storeu_pd(arrays.toRe + k, _mm256_unpacklo_pd(ar, br));
    _mm256_storeu_pd(arrays.toRe + k + 4, _mm256_unpackhi_pd(ar, br));
    _mm256_storeu_pd(arrays.toIm + k, _mm256_unpacklo_pd(ai, bi));
    _mm256_storeu_pd(arrays.toIm + k + 4, _mm256_unpackhi_pd(ai, bi));
    decided[v] = static_cast<unsigned char>(lanes);
    all &= lanes;
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twRe, twIm, decided, size / 8, V::kAll, FirstStageLayout{});
  }
}

// The stage of half-width 2, eight elements at a time: elements 0 1 4 5
// against 2 3 6 7, with the twiddles of index 1 (even passes) and 2 (odd).
struct SecondStageLayout {
  int half = 2;
  int first(int v, int l) const { return 8 * v + (l / 2) * 4 + l % 2; }
  int twiddle(int, int l) const { return 1 + l % 2; }
};

inline void secondStage(const StageArrays& arrays, int size, const double* twRe,
                        const double* twIm) {
  using V = lanes::Avx2;
  unsigned char decided[kMostVectors];
  unsigned all = V::kAll;
  const __m256d wr = _mm256_setr_pd(twRe[1], twRe[2], twRe[1], twRe[2]);
  const __m256d wi = _mm256_setr_pd(twIm[1], twIm[2], twIm[1], twIm[2]);
  for (int k = 0, v = 0; k < size; k += 8, ++v) {
    const __m256d r0 = _mm256_loadu_pd(arrays.fromRe + k);
    const __m256d r1 = _mm256_loadu_pd(arrays.fromRe + k + 4);
    const __m256d i0 = _mm256_loadu_pd(arrays.fromIm + k);
    const __m256d i1 = _mm256_loadu_pd(arrays.fromIm + k + 4);
    __m256d ar = _mm256_permute2f128_pd(r0, r1, 0x20);
    __m256d br = _mm256_permute2f128_pd(r0, r1, 0x31);
    __m256d ai = _mm256_permute2f128_pd(i0, i1, 0x20);
    __m256d bi = _mm256_permute2f128_pd(i0, i1, 0x31);
    const unsigned lanes = butterfly<V>(ar, ai, br, bi, wr, wi);
    _mm256_storeu_pd(arrays.toRe + k, _mm256_permute2f128_pd(ar, br, 0x20));
    _mm256_storeu_pd(arrays.toRe + k + 4, _mm256_permute2f128_pd(ar, br, 0x31));
    _mm256_storeu_pd(arrays.toIm + k, _mm256_permute2f128_pd(ai, bi, 0x20));
    _mm256_storeu_pd(arrays.toIm + k + 4, _mm256_permute2f128_pd(ai, bi, 0x31));
    decided[v] = static_cast<unsigned char>(lanes);
    all &= lanes;
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twRe, twIm, decided, size / 8, V::kAll, SecondStageLayout{});
  }
}

// Two pairs of split arrays that the stages pass the elements between.
struct PingPong {
  alignas(64) double re[2][kMaxSize];
  alignas(64) double im[2][kMaxSize];
  int current = 0;

  // From the current pair to the other, which then becomes current.
  StageArrays next() {
    const StageArrays arrays{re[current], im[current], re[1 - current], im[1 - current]};
    current = 1 - current;
    return arrays;
  }
};

// The whole transform of data, the stages of half-width at least
// WideLanes::kLanes on those lanes, the others on four.
template <class WideLanes>
inline void transformSplit(Complex* data, int size, const Tables& tables, bool inverse) {
  PingPong arrays;
  gather(data, size, tables.reversed, arrays.re[0], arrays.im[0]);
  firstStage(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
  secondStage(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
  for (int half = 4; half < size; half *= 2) {
    if (half < WideLanes::kLanes) {
      contiguousStage<lanes::Avx2>(arrays.next(), size, half, tables.twiddleRe, tables.twiddleIm);
    } else {
      contiguousStage<WideLanes>(arrays.next(), size, half, tables.twiddleRe, tables.twiddleIm);
    }
  }
  scatter(arrays.re[arrays.current], arrays.im[arrays.current], size, inverse ? 1.0 / size : 1.0,
          data);
}

}  // namespace
}  // namespace spq::vector_transform
