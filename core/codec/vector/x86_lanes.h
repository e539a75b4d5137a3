// The lanes of the vector paths: four doubles in an AVX2 register, eight in an
// AVX-512 one, behind the same small set of operations, so that the
// butterfly and the stages are written once (butterflies.h).
//
// Included only by the files that are compiled for those instruction sets
// (lane_kernels_avx2.cpp, lane_kernels_avx512.cpp), after their target pragma; it includes
// nothing itself that could be compiled for that target and then shared
// with the rest of the program.
#pragma once

#if !defined(__x86_64__)
#error "vector lanes exist only on x86-64"
#endif

// The stages' shuffles of stages.h work on these lanes alone.
#define SPQ_X86_LANES

namespace spq::vector_transform {
// Internal linkage: each file that includes this compiles it for its own
// instruction set, and no copy may stand in for another at link time.
namespace {

// Four doubles; a lane mask is a register of all-ones or all-zeros lanes.
struct Avx2Lanes {
  static constexpr int kLanes = 4;
  static constexpr bool kFused = true;
  using D = __m256d;
  using M = __m256d;

  static D load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D set1(double x) { return _mm256_set1_pd(x); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  // a * b + c and a * b - c, each rounded once.
  static D fmadd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D fmsub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
  // c - a * b, rounded once.
  static D fnmadd(D a, D b, D c) { return _mm256_fnmadd_pd(a, b, c); }
  // What the lane-generic code asks for (as the portable lanes give it):
  // a * b + c and a * b - c, here fused; and the exact a * b - p of a
  // product p = a * b.
  static D mulAdd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  static D mulSub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
  static D productError(D a, D b, D p) { return _mm256_fmsub_pd(a, b, p); }
  static D neg(D a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  // For parts that are not NaNs (a NaN lane is undecided anyway).
  static D min(D a, D b) { return _mm256_min_pd(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static D abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static D bitAnd(D a, D b) { return _mm256_and_pd(a, b); }
  // The bits of a, as a 64-bit integer, minus one.
  static D bitsMinusOne(D a) {
    return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(a), _mm256_set1_epi64x(1)));
  }

  // Rounded toward minus infinity to a whole number.
  static D floor(D a) { return _mm256_floor_pd(a); }
  // The real and imaginary parts of the elements data[at[l]], lane l.
  static void gatherParts(const Complex* data, const std::int16_t* at, D& re, D& im) {
    const __m128i doubles = _mm_slli_epi32(_mm_cvtepi16_epi32(_mm_loadu_si64(at)), 1);
    // The masked form, every lane taken, for the same reason as in Avx512.
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    re = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), &data->re, doubles, every, 8);
    im = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), &data->re + 1, doubles, every, 8);
  }
  // The real and imaginary parts of the elements c[0] to c[3].
  static void loadSplit(const Complex* c, D& re, D& im) {
    const __m256d v0 = _mm256_loadu_pd(&c->re);
    const __m256d v1 = _mm256_loadu_pd(&c->re + 4);
    re = _mm256_permute4x64_pd(_mm256_unpacklo_pd(v0, v1), 0xD8);
    im = _mm256_permute4x64_pd(_mm256_unpackhi_pd(v0, v1), 0xD8);
  }
  // c[l] = (re lane l, im lane l).
  static void storeJoined(Complex* c, D re, D im) {
    const __m256d lo = _mm256_unpacklo_pd(re, im);
    const __m256d hi = _mm256_unpackhi_pd(re, im);
    _mm256_storeu_pd(&c->re, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(&c->re + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  }
  // The 16-bit integers p[0] to p[3], as doubles.
  static D loadInt16(const std::int16_t* p) {
    return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadu_si64(p)));
  }
  // Stores the lanes, whole numbers from -32768 to 32767, as 16-bit
  // integers, little-endian as x86-64 stores them.
  static void storeInt16(std::uint8_t* p, D a) {
    const __m128i whole = _mm256_cvtpd_epi32(a);
    _mm_storeu_si64(p, _mm_packs_epi32(whole, whole));
  }

  // The comparisons: equal, less and atLeast are false where either
  // operand is not a number, those ending in OrNaN true there.
  static M equal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static M less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static M atLeast(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static M notEqualOrNaN(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
  static M notLessOrNaN(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NLT_UQ); }
  static M every() { return _mm256_castsi256_pd(_mm256_set1_epi64x(-1)); }
  static M none() { return _mm256_setzero_pd(); }
  static M both(M a, M b) { return _mm256_and_pd(a, b); }
  static M either(M a, M b) { return _mm256_or_pd(a, b); }
  // The lanes of a that are not in b.
  static M butNot(M a, M b) { return _mm256_andnot_pd(b, a); }
  // Bit l set for lane l whose mask is true.
  static unsigned bits(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static constexpr unsigned kAll = 0xF;
  // where ? b : a.
  static D select(D a, D b, M where) { return _mm256_blendv_pd(a, b, where); }
};

#if defined(SPQ_LANES_AVX512)
// Eight doubles; a lane mask is a mask register.
struct Avx512Lanes {
  static constexpr int kLanes = 8;
  static constexpr bool kFused = true;
  using D = __m512d;
  using M = __mmask8;

  static D load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, D v) { _mm512_storeu_pd(p, v); }
  static D set1(double x) { return _mm512_set1_pd(x); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  static D fmadd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D fmsub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
  static D fnmadd(D a, D b, D c) { return _mm512_fnmadd_pd(a, b, c); }
  static D mulAdd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  static D mulSub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
  static D productError(D a, D b, D p) { return _mm512_fmsub_pd(a, b, p); }
  static D neg(D a) {
    return _mm512_castsi512_pd(
        _mm512_xor_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
  }
  static D abs(D a) { return _mm512_abs_pd(a); }
  static D min(D a, D b) { return _mm512_mask_min_pd(a, 0xFF, a, b); }
  static D max(D a, D b) { return _mm512_mask_max_pd(a, 0xFF, a, b); }
  static D bitAnd(D a, D b) {
    return _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static D bitsMinusOne(D a) {
    return _mm512_castsi512_pd(_mm512_sub_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(1)));
  }

  // The masked forms, with every lane taken, keep g++ 12 from warning
  // that the unmasked ones read an undefined register (here and in Avx2).
  static D floor(D a) {
    return _mm512_mask_roundscale_pd(a, 0xFF, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  }
  static void gatherParts(const Complex* data, const std::int16_t* at, D& re, D& im) {
    const __m256i doubles = _mm256_slli_epi32(
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))), 1);
    re = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, doubles, &data->re, 8);
    im = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, doubles, &data->re + 1, 8);
  }
  static void loadSplit(const Complex* c, D& re, D& im) {
    const __m512d v0 = _mm512_loadu_pd(&c->re);
    const __m512d v1 = _mm512_loadu_pd(&c->re + 8);
    re = _mm512_permutex2var_pd(v0, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), v1);
    im = _mm512_permutex2var_pd(v0, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), v1);
  }
  static void storeJoined(Complex* c, D re, D im) {
    _mm512_storeu_pd(&c->re,
                     _mm512_permutex2var_pd(re, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), im));
    _mm512_storeu_pd(&c->re + 8,
                     _mm512_permutex2var_pd(re, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), im));
  }
  static D loadInt16(const std::int16_t* p) {
    return _mm512_mask_cvtepi32_pd(
        _mm512_setzero_pd(), 0xFF,
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  static void storeInt16(std::uint8_t* p, D a) {
    const __m256i whole = _mm512_mask_cvtpd_epi32(_mm256_setzero_si256(), 0xFF, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm256_mask_cvtepi32_epi16(_mm_setzero_si128(), 0xFF, whole));
  }

  static M equal(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M less(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static M atLeast(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M notEqualOrNaN(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
  static M notLessOrNaN(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ); }
  static M every() { return 0xFF; }
  static M none() { return 0; }
  static M both(M a, M b) { return static_cast<M>(a & b); }
  static M either(M a, M b) { return static_cast<M>(a | b); }
  static M butNot(M a, M b) { return static_cast<M>(a & ~b); }
  static unsigned bits(M m) { return m; }
  static constexpr unsigned kAll = 0xFF;
  static D select(D a, D b, M where) { return _mm512_mask_blend_pd(where, a, b); }
};
#endif

}  // namespace
}  // namespace spq::vector_transform
