#!/usr/bin/env bash
# fuzz/run_valgrind.sh BUILD_DIR
#
# Replays the seed corpus and the saved findings of every fuzz target under
# valgrind's memcheck, in a build without sanitizers (cmake --workflow
# --preset default; BUILD_DIR is then build). memcheck sees what the
# sanitizers do not: a decision taken on, or a byte written from, memory that
# was never written. Any such report, or any leak, fails the script.
set -euo pipefail

if (($# != 1)); then
  echo "usage: fuzz/run_valgrind.sh BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)/fuzz
source_dir=$(cd "$(dirname "$0")" && pwd)
command -v valgrind >/dev/null || {
  echo "valgrind is not installed (apt-get install valgrind)" >&2
  exit 2
}

for target in pack unpack quantize encode_block decode_block transform; do
  echo "== $target"
  valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --track-origins=yes "$build/replay_$target" "$build/seeds/$target" \
    "$source_dir/regressions/$target" 2>&1 | grep -v '^replay: /' || exit 1
done
echo "valgrind: every seed and saved finding ran clean"
