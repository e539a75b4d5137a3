#!/usr/bin/env bash
# Installs, with apt-get, the Debian or Ubuntu packages that building and
# testing need and that this machine lacks; installs nothing when all are
# there. Run as root or with sudo.
#
#   tools/install_dependencies.sh         the programs, the sample run, every test
#   tools/install_dependencies.sh --ci    also what CI adds: clang and its
#                                         sanitizer and fuzzer runtimes, the
#                                         benchmarks, the aarch64 cross build
set -euo pipefail

packages=(
  cmake ninja-build g++          # the build
  libgtest-dev                   # unit and end-to-end tests
  groff-base                     # the manual-page check
  sox                            # an independent WAV reader for the tests
  zstd xz-utils                  # the pipeline tests run the real compressors
  util-linux                     # setpriv: permission tests run as nobody under root
  pkg-config libzstd-dev liblzma-dev zlib1g-dev libflac-dev  # spqmeasure's compressed sizes
  python3 python3-matplotlib     # spqsweep's plot; python3 also hands the programs non-blocking pipes and sockets in the pipeline tests
)
if [[ "${1:-}" == "--ci" ]]; then
  packages+=(
    clang clang-format libclang-rt-dev  # the clang build, format check, fuzzing
    libbenchmark-dev libfftw3-dev       # the benchmarks
    g++-aarch64-linux-gnu qemu-user     # the aarch64 build and its tests
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

sudo=()
((EUID == 0)) || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
