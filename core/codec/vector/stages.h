// The steps of the vector transforms around the stages of half-width 4 and
// more: the bit-reversed gather into split arrays, the first two stages on
// four lanes by shuffles, and the interleaving back with the inverse's
// scaling. Included after butterflies.h, inside the target pragma.
#pragma once

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// re[k], im[k] = the element that bit reversal brings to position k.
// Returns the largest magnitude of a part, or NaN where one is not a
// number (for the estimate, which holds only for some magnitudes).
template <class V>
inline double gather(const Complex* data, int size, const std::int16_t* reversed, double* re,
                     double* im) {
  Doubles<V> largest = V::set1(0.0);
  Mask<V> unordered = V::none();
  for (int k = 0; k < size; k += V::kLanes) {
    Doubles<V> partsRe;
    Doubles<V> partsIm;
    V::gatherParts(data, reversed + k, partsRe, partsIm);
    V::store(re + k, partsRe);
    V::store(im + k, partsIm);
    // Each part tested on its own: the lanes' max keeps its second operand
    // where one is a NaN, so the largest alone could hide one.
    largest = V::max(largest, V::max(V::abs(partsRe), V::abs(partsIm)));
    unordered = V::either(unordered, V::either(V::notEqualOrNaN(partsRe, partsRe),
                                               V::notEqualOrNaN(partsIm, partsIm)));
  }
  if (V::bits(unordered) != 0) return __builtin_nan("");
  double lanes[V::kLanes];
  V::store(lanes, largest);
  double result = 0;
  for (const double lane : lanes) result = lane > result ? lane : result;
  return result;
}

// data[k] = (re[k], im[k]) times scale, a power of two (1 or 1 / size). The
// product with a power of two is exact, or in the subnormal range rounded
// once from the exact value, as the extended evaluation rounds it too.
inline void scatter(const double* re, const double* im, int size, double scale, Complex* data) {
  for (int k = 0; k < size; ++k) data[k] = {re[k] * scale, im[k] * scale};
}

#if defined(SPQ_X86_LANES)
// The stage of half-width 1, eight elements at a time: shuffles put
// elements 0 4 2 6 against 1 5 3 7, so that each butterfly has its two
// elements in one lane of two registers. All take the twiddle of index 0.
struct FirstStageLayout {
  int half = 1;
  int first(int v, int l) const { return 8 * v + (l % 2) * 4 + (l / 2) * 2; }
  int twiddle(int, int) const { return 0; }
};

template <class Arithmetic>
inline void firstStage(const StageArrays& arrays, int size, const double* twRe,
                       const double* twIm) {
  using V = Avx2Lanes;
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
    const unsigned decidedLanes = Arithmetic::template butterfly<V>(ar, ai, br, bi, wr, wi);
    _mm256_storeu_pd(arrays.toRe + k, _mm256_unpacklo_pd(ar, br));
    _mm256_storeu_pd(arrays.toRe + k + 4, _mm256_unpackhi_pd(ar, br));
    _mm256_storeu_pd(arrays.toIm + k, _mm256_unpacklo_pd(ai, bi));
    _mm256_storeu_pd(arrays.toIm + k + 4, _mm256_unpackhi_pd(ai, bi));
    decided[v] = static_cast<unsigned char>(decidedLanes);
    all &= decidedLanes;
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

template <class Arithmetic>
inline void secondStage(const StageArrays& arrays, int size, const double* twRe,
                        const double* twIm) {
  using V = Avx2Lanes;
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
    const unsigned decidedLanes = Arithmetic::template butterfly<V>(ar, ai, br, bi, wr, wi);
    _mm256_storeu_pd(arrays.toRe + k, _mm256_permute2f128_pd(ar, br, 0x20));
    _mm256_storeu_pd(arrays.toRe + k + 4, _mm256_permute2f128_pd(ar, br, 0x31));
    _mm256_storeu_pd(arrays.toIm + k, _mm256_permute2f128_pd(ai, bi, 0x20));
    _mm256_storeu_pd(arrays.toIm + k + 4, _mm256_permute2f128_pd(ai, bi, 0x31));
    decided[v] = static_cast<unsigned char>(decidedLanes);
    all &= decidedLanes;
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twRe, twIm, decided, size / 8, V::kAll, SecondStageLayout{});
  }
}

#if defined(SPQ_LANES_AVX512)
// Where lane l of the stage of half-width Half (1, 2 or 4) finds its two
// elements in a run of 16: first[l] and first[l] + Half, the l-th pair in
// order; and from where each of the 16 comes back (a lane of a below 8, of
// b from 8).
template <int Half>
struct ShuffledPairs {
  int first[8];
  int back[16];
  constexpr ShuffledPairs() : first{}, back{} {
    int l = 0;
    for (int p = 0; p < 16; ++p) {
      if (p % (2 * Half) < Half) {
        first[l] = p;
        back[p] = l;
        back[p + Half] = 8 + l;
        ++l;
      }
    }
  }
};

template <int Half>
struct ShuffledLayout {
  static constexpr ShuffledPairs<Half> kPairs{};
  int half = Half;
  int first(int v, int l) const { return 16 * v + kPairs.first[l]; }
  int twiddle(int, int l) const { return Half - 1 + kPairs.first[l] % (2 * Half); }
};

// Eight lane indexes from at, plus offset.
inline __m512i laneIndex(const int* at, int offset) {
  return _mm512_setr_epi64(at[0] + offset, at[1] + offset, at[2] + offset, at[3] + offset,
                           at[4] + offset, at[5] + offset, at[6] + offset, at[7] + offset);
}

// The stage of half-width Half < 8 on eight lanes: each run of 16 elements
// is regrouped by two-source permutations so that every lane holds one
// butterfly, and put back the same way.
template <int Half, class Arithmetic>
inline void shuffledStage(const StageArrays& arrays, int size, const double* twRe,
                          const double* twIm) {
  using V = Avx512Lanes;
  constexpr ShuffledPairs<Half> pairs{};
  const __m512i takeA = laneIndex(pairs.first, 0);
  const __m512i takeB = laneIndex(pairs.first, Half);
  const __m512i backLow = laneIndex(pairs.back, 0);
  const __m512i backHigh = laneIndex(pairs.back + 8, 0);
  const ShuffledLayout<Half> layout;
  double wr[8];
  double wi[8];
  for (int l = 0; l < 8; ++l) {
    wr[l] = twRe[layout.twiddle(0, l)];
    wi[l] = twIm[layout.twiddle(0, l)];
  }
  const __m512d twr = _mm512_loadu_pd(wr);
  const __m512d twi = _mm512_loadu_pd(wi);
  unsigned char decided[kMostVectors];
  unsigned all = V::kAll;
  for (int k = 0, v = 0; k < size; k += 16, ++v) {
    const __m512d r0 = _mm512_loadu_pd(arrays.fromRe + k);
    const __m512d r1 = _mm512_loadu_pd(arrays.fromRe + k + 8);
    const __m512d i0 = _mm512_loadu_pd(arrays.fromIm + k);
    const __m512d i1 = _mm512_loadu_pd(arrays.fromIm + k + 8);
    __m512d ar = _mm512_permutex2var_pd(r0, takeA, r1);
    __m512d br = _mm512_permutex2var_pd(r0, takeB, r1);
    __m512d ai = _mm512_permutex2var_pd(i0, takeA, i1);
    __m512d bi = _mm512_permutex2var_pd(i0, takeB, i1);
    const unsigned decidedLanes = Arithmetic::template butterfly<V>(ar, ai, br, bi, twr, twi);
    _mm512_storeu_pd(arrays.toRe + k, _mm512_permutex2var_pd(ar, backLow, br));
    _mm512_storeu_pd(arrays.toRe + k + 8, _mm512_permutex2var_pd(ar, backHigh, br));
    _mm512_storeu_pd(arrays.toIm + k, _mm512_permutex2var_pd(ai, backLow, bi));
    _mm512_storeu_pd(arrays.toIm + k + 8, _mm512_permutex2var_pd(ai, backHigh, bi));
    decided[v] = static_cast<unsigned char>(decidedLanes);
    all &= decidedLanes;
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twRe, twIm, decided, size / 16, V::kAll, layout);
  }
}
#endif

#endif  // SPQ_X86_LANES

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

#if defined(SPQ_X86_LANES)
// Every stage, from the current pair of arrays: those of
// half-width at least WideLanes::kLanes on those lanes, the others on four.
template <class WideLanes, class Arithmetic>
inline void runStages(PingPong& arrays, int size, const Tables& tables) {
  int half = 1;
#if defined(SPQ_LANES_AVX512)
  if (WideLanes::kLanes == 8 && size >= 16) {
    shuffledStage<1, Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
    shuffledStage<2, Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
    shuffledStage<4, Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
    half = 8;
  }
#endif
  if (half == 1) {
    firstStage<Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
    secondStage<Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
    half = 4;
  }
  for (; half < size; half *= 2) {
    if (half < WideLanes::kLanes) {
      contiguousStage<Avx2Lanes, Arithmetic>(arrays.next(), size, half, tables.twiddleRe,
                                             tables.twiddleIm);
    } else {
      contiguousStage<WideLanes, Arithmetic>(arrays.next(), size, half, tables.twiddleRe,
                                             tables.twiddleIm);
    }
  }
}
#else
// The stage of half-width 1 on two lanes, four elements at a time: the
// deinterleaving load puts elements 0 2 against 1 3, so that each butterfly
// has its two elements in one lane of two registers. All take the twiddle
// of index 0.
struct PairedStageLayout {
  int half = 1;
  int first(int v, int l) const { return 4 * v + 2 * l; }
  int twiddle(int, int) const { return 0; }
};

template <class V, class Arithmetic>
inline void pairedStage(const StageArrays& arrays, int size, const double* twRe,
                        const double* twIm) {
  static_assert(V::kLanes == 2, "the first stage pairs neighbours on two lanes");
  unsigned char decided[kMostVectors];
  unsigned all = V::kAll;
  const Doubles<V> wr = V::set1(twRe[0]);
  const Doubles<V> wi = V::set1(twIm[0]);
  for (int k = 0, v = 0; k < size; k += 4, ++v) {
    Doubles<V> ar;
    Doubles<V> br;
    Doubles<V> ai;
    Doubles<V> bi;
    V::loadDeinterleaved(arrays.fromRe + k, ar, br);
    V::loadDeinterleaved(arrays.fromIm + k, ai, bi);
    const unsigned decidedLanes = Arithmetic::template butterfly<V>(ar, ai, br, bi, wr, wi);
    V::storeInterleaved(arrays.toRe + k, ar, br);
    V::storeInterleaved(arrays.toIm + k, ai, bi);
    decided[v] = static_cast<unsigned char>(decidedLanes);
    all &= decidedLanes;
  }
  if (all != V::kAll) [[unlikely]] {
    redoStage(arrays, twRe, twIm, decided, size / 4, V::kAll, PairedStageLayout{});
  }
}

// Every stage, from the current pair of arrays, on two lanes without
// shuffles: the first by deinterleaving loads, the others contiguous.
template <class WideLanes, class Arithmetic>
inline void runStages(PingPong& arrays, int size, const Tables& tables) {
  pairedStage<WideLanes, Arithmetic>(arrays.next(), size, tables.twiddleRe, tables.twiddleIm);
  for (int half = 2; half < size; half *= 2) {
    contiguousStage<WideLanes, Arithmetic>(arrays.next(), size, half, tables.twiddleRe,
                                           tables.twiddleIm);
  }
}
#endif

// The whole transform of data in place, every value the stored one.
template <class WideLanes>
inline void transformSplit(Complex* data, int size, const Tables& tables, bool inverse) {
  PingPong arrays;
  gather<WideLanes>(data, size, tables.reversed, arrays.re[0], arrays.im[0]);
  runStages<WideLanes, Checked>(arrays, size, tables);
  scatter(arrays.re[arrays.current], arrays.im[arrays.current], size, inverse ? 1.0 / size : 1.0,
          data);
}

// The same transform of data in plain double arithmetic, its parts into re
// and im; data is left as it is. Returns the largest magnitude of a part of
// data, or NaN where one is not a number; beyond the magnitudes that the
// estimate's bound holds for, nothing is transformed.
template <class WideLanes>
inline double estimateSplit(const Complex* data, int size, const Tables& tables, bool inverse,
                            double* re, double* im) {
  PingPong arrays;
  const double largest = gather<WideLanes>(data, size, tables.reversed, arrays.re[0], arrays.im[0]);
  if (!(largest <= kLargestEstimatePart)) return largest;
  runStages<WideLanes, Plain>(arrays, size, tables);
  const Doubles<WideLanes> scale = WideLanes::set1(inverse ? 1.0 / size : 1.0);
  const double* fromRe = arrays.re[arrays.current];
  const double* fromIm = arrays.im[arrays.current];
  for (int k = 0; k < size; k += WideLanes::kLanes) {
    WideLanes::store(re + k, WideLanes::mul(WideLanes::load(fromRe + k), scale));
    WideLanes::store(im + k, WideLanes::mul(WideLanes::load(fromIm + k), scale));
  }
  return largest;
}

}  // namespace
}  // namespace spq::vector_transform
