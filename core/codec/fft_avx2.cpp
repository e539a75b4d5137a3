// The transform on four lanes of doubles (AVX2 and FMA). Only the functions
// of this file are compiled for those instructions; FFT::transform calls
// them only on a processor that has them.
#include <immintrin.h>

#include <cstdint>

#include "complex.h"
#include "vector_transform.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "vector_lanes.h"
#include "vector_transform_impl.h"
#include "vector_transform_steps.h"

namespace spq::vector_transform {

namespace {

void run(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  transformSplit<lanes::Avx2>(data, size, tables, inverse);
}

}  // namespace

}  // namespace spq::vector_transform

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace spq::vector_transform {

void transformAvx2(Complex* data, int size, const Tables& tables, bool inverse) noexcept {
  run(data, size, tables, inverse);
}

}  // namespace spq::vector_transform
