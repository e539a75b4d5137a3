// Which implementation of the transform and of the per-coefficient work runs.
//
// Every path gives the same bits: the scalar path evaluates each operation
// with a 64-bit significand as the packed format defines it. The other
// paths (the portable one everywhere, AVX2 and AVX-512 on x86-64, NEON on
// aarch64) read a block's stored values off a plain double transform and
// its error bound where that settles them (FFT::estimateWithBound). Where
// it does not, the portable path does the scalar work, and the vector paths
// compute the same transform with error-free double transformations,
// handing the rare lanes whose result they cannot decide to the scalar
// operations. The fastest path that the processor supports is taken by
// default; each transform, encoder and decoder is told its own, so that
// tests and benchmarks can run any path next to another.
#pragma once

#include <optional>
#include <string_view>

namespace spq {

enum class KernelPath {
  Scalar,    // one extended-precision operation at a time, on every processor
  Portable,  // blocks settled from an estimate on plain double lanes, on every
             // processor; the others, and the exact work, as on the scalar path
  Avx2,      // four lanes of doubles, with FMA
  Avx512,    // eight lanes of doubles (AVX-512 F, VL and DQ)
  Neon,      // two lanes of doubles in NEON registers, with FMA (aarch64)
};

// Whether this processor, and this build, can run path.
bool kernelPathSupported(KernelPath path) noexcept;

// The fastest supported path.
KernelPath bestKernelPath() noexcept;

// The path that transforms, encoders and decoders take unless told
// otherwise: bestKernelPath(), or the supported path that the environment
// variable SPQ_KERNEL_PATH names (kernelPathName), which lets the whole
// programs run on one path for the benchmarks and the golden corpus. Read
// once, when first asked.
KernelPath defaultKernelPath() noexcept;

// "scalar", "portable", "avx2", "avx512" or "neon".
const char* kernelPathName(KernelPath path) noexcept;

// The path of that name, if there is one.
std::optional<KernelPath> kernelPathNamed(std::string_view name) noexcept;

}  // namespace spq
