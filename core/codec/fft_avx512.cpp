// The transform on eight lanes of doubles (AVX-512 F, VL and DQ) for the stages of
// half-width 8 and more, and on four (AVX2 and FMA) for the first three.
// Only the functions of this file are compiled for those instructions;
// FFT::transform calls them only on a processor that has them.
#include <immintrin.h>

#include <cstdint>

#include "complex.h"
#include "vector_transform.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif

#define SPQ_LANES_AVX512
#include "vector_lanes.h"
#include "vector_transform_impl.h"
#include "vector_transform_steps.h"

namespace spq::vector_transform {

namespace {

void run(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  transformSplit<lanes::Avx512>(data, size, tables, inverse);
}

}  // namespace

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace spq::vector_transform {

void transformAvx512(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  run(data, size, tables, inverse);
}

}  // namespace spq::vector_transform
