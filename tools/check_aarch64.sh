#!/usr/bin/env bash
# check_aarch64.sh [BUILD_DIR]
#
# Cross-builds the two programs and the golden-corpus tests for aarch64
# Linux (no GoogleTest there) and runs those tests under qemu-aarch64: the
# packed and restored files, the step factors and the transform results
# must have the same bits as on x86-64, and every path there (scalar,
# portable, NEON) the scalar path's (paths_agree). Needs g++-aarch64-linux-gnu and
# qemu-user. BUILD_DIR defaults to build-aarch64 in the source tree.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-aarch64}"

cmake -S "$source_dir" -B "$build_dir" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPQ_BUILD_TESTS=OFF \
  -DSPQ_BUILD_GOLDEN_TESTS=ON
cmake --build "$build_dir" --target golden
# The programs are the target's, not the host's: ELF machine 183 (0xB7), AArch64.
machine="$(od -An -tx1 -j18 -N2 "$build_dir/compressor/spqpack" | tr -d ' ')"
if [[ "$machine" != b700 ]]; then
  echo "check_aarch64.sh: $build_dir/compressor/spqpack is not an AArch64 program" >&2
  exit 1
fi
ctest --test-dir "$build_dir" --output-on-failure
