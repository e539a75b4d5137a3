// spqpack_on / spqunpack_on PATH ARGS...
//
// spqpack or spqunpack with the transform and the per-coefficient work
// forced onto PATH (scalar, avx2, avx512), for the benchmarks: the same
// driver as the program, after one call of setKernelPath. Exits with 2 when
// the processor lacks PATH.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kernel_path.h"
#if defined(SPQ_ON_PATH_PACK)
#include "pack_driver.h"
#else
#include "unpack_driver.h"
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s scalar|avx2|avx512 ARGS...\n", argv[0]);
    return 2;
  }
  bool chosen = false;
  for (const spq::KernelPath path :
       {spq::KernelPath::Scalar, spq::KernelPath::Avx2, spq::KernelPath::Avx512}) {
    if (std::strcmp(argv[1], spq::kernelPathName(path)) == 0) chosen = spq::setKernelPath(path);
  }
  if (!chosen) {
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
