/*
 * Settles which path this processor and build can run, and hands out the kernel table that goes
 * with it. One test, processorHas, stands behind the support query, the ranking, the environment
 * override and the table lookup. The default is worked out once and kept, whereas laneKernels
 * tests its path anew at each call.
 */
#include "codec/kernel_path.h"

#include <cstdlib>

#include "codec/vector/lane_kernels.h"

namespace spq {
namespace {

// The paths that kernelPathNamed searches: one left out here could not be chosen through
// SPQ_KERNEL_PATH.
constexpr KernelPath kEveryPath[] = {KernelPath::Scalar, KernelPath::Portable, KernelPath::Avx2,
                                     KernelPath::Avx512, KernelPath::Neon};

bool processorHas(KernelPath path) noexcept {
  if (path == KernelPath::Scalar || path == KernelPath::Portable) return true;
#if defined(SPQ_NEON_VECTOR_PATHS)
  static const bool neonFused = vector_transform::neonProductsFused();
  if (path == KernelPath::Neon) return neonFused;
#endif
#if defined(SPQ_X86_VECTOR_PATHS)
  // Harmless when already done; needed should this run before the
  // library's own static initialisation.
  __builtin_cpu_init();
  switch (path) {
    case KernelPath::Scalar:
    case KernelPath::Portable:
      return true;
    case KernelPath::Neon:
      return false;
    case KernelPath::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelPath::Avx512:
      // AVX2 and FMA are required too, so a processor that passes here also passes for Avx2.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2") &&
             __builtin_cpu_supports("fma");
  }
  return false;
#else
  return false;
#endif
}

KernelPath chosenPath() noexcept {
  if (const char* name = std::getenv("SPQ_KERNEL_PATH")) {
    const std::optional<KernelPath> named = kernelPathNamed(name);
    // An unknown name, or a path this processor lacks, falls back silently to the best one: "neon"
    // on x86-64 has no effect. Names match exactly, so "AVX2" is unknown.
    if (named && processorHas(*named)) return *named;
  }
  return bestKernelPath();
}

}  // namespace

bool kernelPathSupported(KernelPath path) noexcept { return processorHas(path); }

KernelPath bestKernelPath() noexcept {
  // Tried from the widest lanes down. Portable needs no test, and Scalar is never picked here,
  // only by name.
  if (processorHas(KernelPath::Avx512)) return KernelPath::Avx512;
  if (processorHas(KernelPath::Avx2)) return KernelPath::Avx2;
  if (processorHas(KernelPath::Neon)) return KernelPath::Neon;
  return KernelPath::Portable;
}

KernelPath defaultKernelPath() noexcept {
  static const KernelPath path = chosenPath();
  return path;
}

const char* kernelPathName(KernelPath path) noexcept {
  switch (path) {
    case KernelPath::Scalar:
      return "scalar";
    case KernelPath::Avx2:
      return "avx2";
    case KernelPath::Avx512:
      return "avx512";
    case KernelPath::Portable:
      return "portable";
    case KernelPath::Neon:
      return "neon";
  }
  return "unknown";
}

std::optional<KernelPath> kernelPathNamed(std::string_view name) noexcept {
  for (const KernelPath path : kEveryPath) {
    if (name == kernelPathName(path)) return path;
  }
  return std::nullopt;
}

namespace vector_transform {

const LaneKernels* laneKernels(KernelPath path) noexcept {
  // Tested before any table is given out, since its functions would execute instructions that the
  // processor may not have.
  if (!processorHas(path)) return nullptr;
  switch (path) {
    case KernelPath::Portable:
      return &kPortableKernels;
#if defined(SPQ_NEON_VECTOR_PATHS)
    case KernelPath::Neon:
      return &kNeonKernels;
#endif
#if defined(SPQ_X86_VECTOR_PATHS)
    case KernelPath::Avx2:
      return &kAvx2Kernels;
    case KernelPath::Avx512:
      return &kAvx512Kernels;
#endif
    // Scalar passes the test above but has no table, so null does not by itself mean unsupported.
    default:
      break;
  }
  return nullptr;
}

}  // namespace vector_transform

}  // namespace spq
