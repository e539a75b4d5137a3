// Which implementation of the transform and of the per-coefficient work runs.
//
// Every path gives the same bits: the scalar path evaluates each operation
// with a 64-bit significand as the packed format defines it. The vector
// paths (x86-64 only) read a block's stored values off a plain double
// transform and its error bound where that settles them (FFT::estimate),
// and otherwise compute the same transform with error-free double
// transformations, handing the rare lanes whose result they cannot decide to
// the scalar operations. The fastest path that the processor supports is
// chosen when the program starts; tests and benchmarks may force another.
#pragma once

namespace spq {

enum class KernelPath {
  Scalar,  // one extended-precision operation at a time, on every processor
  Avx2,    // four lanes of doubles, with FMA
  Avx512,  // eight lanes of doubles (AVX-512 F, VL and DQ)
};

// Whether this processor, and this build, can run path.
bool kernelPathSupported(KernelPath path) noexcept;

// The fastest supported path.
KernelPath bestKernelPath() noexcept;

// The path in use; bestKernelPath() until setKernelPath changes it.
KernelPath kernelPath() noexcept;

// Makes path the one in use, for the whole process; returns false and
// changes nothing when it is not supported. Not for use while a transform
// runs on another thread.
bool setKernelPath(KernelPath path) noexcept;

// "scalar", "avx2" or "avx512".
const char* kernelPathName(KernelPath path) noexcept;

}  // namespace spq
