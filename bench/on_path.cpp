// spqpack_on / spqunpack_on PATH ARGS...
//
// spqpack or spqunpack with the transform and the per-coefficient work on
// PATH (scalar, portable, avx2, avx512, neon), for the benchmarks: the same driver as the
// program, run with SPQ_KERNEL_PATH set to PATH, which every encoder and
// decoder made without a path of its own takes (kernel_path.h). Exits with
// 2 when the processor lacks PATH.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "codec/kernel_path.h"
#if defined(SPQ_ON_PATH_PACK)
#include "pack_driver.h"
#else
#include "unpack_driver.h"
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s scalar|portable|avx2|avx512|neon ARGS...\n", argv[0]);
    return 2;
  }
  const std::optional<spq::KernelPath> path = spq::kernelPathNamed(argv[1]);
  if (!path || !spq::kernelPathSupported(*path) || setenv("SPQ_KERNEL_PATH", argv[1], 1) != 0 ||
      spq::defaultKernelPath() != *path) {
    std::fprintf(stderr, "%s: path %s is not available here\n", argv[0], argv[1]);
    return 2;
  }
  // The driver sees its own name followed by the rest.
  argv[1] = argv[0];
#if defined(SPQ_ON_PATH_PACK)
  return spq::runPack(argc - 1, argv + 1);
#else
  return spq::runUnpack(argc - 1, argv + 1);
#endif
}
