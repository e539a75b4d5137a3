// A kernel path forced for the tests while an object lives, and the vector
// paths that this processor has.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kernel_path.h"

namespace spq {

// The path in use while it lives; the one before is restored after.
class ForcedPath {
 public:
  explicit ForcedPath(KernelPath path) : saved_(kernelPath()) { forced_ = setKernelPath(path); }
  ~ForcedPath() { setKernelPath(saved_); }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;
  bool forced() const { return forced_; }

 private:
  KernelPath saved_;
  bool forced_ = false;
};

inline std::vector<KernelPath> vectorPaths() {
  std::vector<KernelPath> paths;
  for (const KernelPath path : {KernelPath::Avx2, KernelPath::Avx512}) {
    if (kernelPathSupported(path)) paths.push_back(path);
  }
  return paths;
}

}  // namespace spq

#define SKIP_WITHOUT_VECTOR_PATHS() \
  if (spq::vectorPaths().empty()) GTEST_SKIP() << "this processor has no vector path"
