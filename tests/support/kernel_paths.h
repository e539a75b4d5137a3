// The vector paths that this processor has, for the tests that run each of
// them next to the scalar path (each transform, encoder and decoder is
// given its path).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "codec/kernel_path.h"

namespace spq {

inline std::vector<KernelPath> vectorPaths() {
  std::vector<KernelPath> paths;
  for (const KernelPath path :
       {KernelPath::Portable, KernelPath::Avx2, KernelPath::Avx512, KernelPath::Neon}) {
    if (kernelPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

}  // namespace spq

#define SKIP_WITHOUT_VECTOR_PATHS() \
  if (spq::vectorPaths().empty()) GTEST_SKIP() << "this build has no vector path"
