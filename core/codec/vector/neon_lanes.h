// Two lanes of doubles in a NEON register (aarch64, where NEON and its
// fused multiply-add are part of every processor), behind the operations
// of x86_lanes.h, so that the butterflies, the stages and the decisions are
// the same templates. Where an x86 instruction's handling of a NaN is part
// of what the decisions need (min and max keep their second operand), the
// same is built from comparisons; NEON's comparisons are false where
// either operand is not a number, as the x86 ordered ones are.
// Included by lane_kernels_neon.cpp.
#pragma once

#include <arm_neon.h>

#include <cstdint>

namespace spq::vector_transform {
namespace {

struct NeonLanes {
  static constexpr int kLanes = 2;
  static constexpr bool kFused = true;
  using D = float64x2_t;
  using M = uint64x2_t;

  static D load(const double* p) { return vld1q_f64(p); }
  static void store(double* p, D v) { vst1q_f64(p, v); }
  static D set1(double x) { return vdupq_n_f64(x); }
  static D add(D a, D b) { return vaddq_f64(a, b); }
  static D sub(D a, D b) { return vsubq_f64(a, b); }
  static D mul(D a, D b) { return vmulq_f64(a, b); }
  // a * b + c, a * b - c and c - a * b, each rounded once.
  static D fmadd(D a, D b, D c) { return vfmaq_f64(c, a, b); }
  static D fmsub(D a, D b, D c) { return vnegq_f64(vfmsq_f64(c, a, b)); }
  static D fnmadd(D a, D b, D c) { return vfmsq_f64(c, a, b); }
  static D mulAdd(D a, D b, D c) { return fmadd(a, b, c); }
  static D mulSub(D a, D b, D c) { return fmsub(a, b, c); }
  static D productError(D a, D b, D p) { return fmsub(a, b, p); }
  static D neg(D a) { return vnegq_f64(a); }
  static D abs(D a) { return vabsq_f64(a); }
  // As on x86: the second operand where either is not a number (NEON's
  // own min and max would give the NaN).
  static D min(D a, D b) { return vbslq_f64(vcltq_f64(a, b), a, b); }
  static D max(D a, D b) { return vbslq_f64(vcgtq_f64(a, b), a, b); }
  static D bitAnd(D a, D b) {
    return vreinterpretq_f64_u64(vandq_u64(vreinterpretq_u64_f64(a), vreinterpretq_u64_f64(b)));
  }
  static D bitsMinusOne(D a) {
    return vreinterpretq_f64_u64(vsubq_u64(vreinterpretq_u64_f64(a), vdupq_n_u64(1)));
  }
  static D floor(D a) { return vrndmq_f64(a); }

  static void gatherParts(const Complex* data, const std::int16_t* at, D& re, D& im) {
    const double parts[4] = {data[at[0]].re, data[at[1]].re, data[at[0]].im, data[at[1]].im};
    re = vld1q_f64(parts);
    im = vld1q_f64(parts + 2);
  }
  static void loadSplit(const Complex* c, D& re, D& im) {
    const float64x2x2_t parts = vld2q_f64(&c->re);
    re = parts.val[0];
    im = parts.val[1];
  }
  static void storeJoined(Complex* c, D re, D im) { vst2q_f64(&c->re, float64x2x2_t{{re, im}}); }
  // even = p[0], p[2]; odd = p[1], p[3]; and back.
  static void loadDeinterleaved(const double* p, D& even, D& odd) {
    const float64x2x2_t pairs = vld2q_f64(p);
    even = pairs.val[0];
    odd = pairs.val[1];
  }
  static void storeInterleaved(double* p, D even, D odd) {
    vst2q_f64(p, float64x2x2_t{{even, odd}});
  }
  static D loadInt16(const std::int16_t* p) {
    const double values[2] = {static_cast<double>(p[0]), static_cast<double>(p[1])};
    return vld1q_f64(values);
  }
  // Stores the lanes, whole numbers from -32768 to 32767, as 16-bit
  // little-endian integers.
  static void storeInt16(std::uint8_t* p, D a) {
    writeLE16(p, static_cast<std::int16_t>(vgetq_lane_f64(a, 0)));
    writeLE16(p + 2, static_cast<std::int16_t>(vgetq_lane_f64(a, 1)));
  }

  // The comparisons: equal, less and atLeast are false where either
  // operand is not a number, those ending in OrNaN true there.
  static M equal(D a, D b) { return vceqq_f64(a, b); }
  static M less(D a, D b) { return vcltq_f64(a, b); }
  static M atLeast(D a, D b) { return vcgeq_f64(a, b); }
  static M notEqualOrNaN(D a, D b) { return butNot(every(), equal(a, b)); }
  static M notLessOrNaN(D a, D b) { return butNot(every(), less(a, b)); }
  static M every() { return vdupq_n_u64(~std::uint64_t{0}); }
  static M none() { return vdupq_n_u64(0); }
  static M both(M a, M b) { return vandq_u64(a, b); }
  static M either(M a, M b) { return vorrq_u64(a, b); }
  static M butNot(M a, M b) { return vbicq_u64(a, b); }
  static unsigned bits(M m) {
    return static_cast<unsigned>((vgetq_lane_u64(m, 0) & 1) | ((vgetq_lane_u64(m, 1) & 1) << 1));
  }
  static constexpr unsigned kAll = 0x3;
  static D select(D a, D b, M where) { return vbslq_f64(where, b, a); }
};

}  // namespace
}  // namespace spq::vector_transform
