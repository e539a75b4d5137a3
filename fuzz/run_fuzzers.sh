#!/usr/bin/env bash
# fuzz/run_fuzzers.sh BUILD_DIR FILE_SECONDS BLOCK_SECONDS
#
# Runs the fuzz programs of a fuzz build (cmake --preset fuzz, then
# cmake --build --preset fuzz; BUILD_DIR is then build-fuzz):
#   1. every seed and every saved finding (fuzz/regressions/<target>/) once
#      through its target;
#   2. the two whole-program targets (pack, unpack) for FILE_SECONDS and the
#      block-level ones for BLOCK_SECONDS, all at the same time, from the
#      seed SPQ_FUZZ_SEED when it is set (a new one each run when not).
# Any crash, leak, sanitizer report, failed check, time-out or out-of-memory
# makes the script fail; the input that caused it is kept in
# BUILD_DIR/fuzz/findings/, a failed check's report in BUILD_DIR/fuzz/logs/.
# The corpus grows in BUILD_DIR/fuzz/corpus/ and is reused by later runs.
set -uo pipefail

if (($# != 3)); then
  echo "usage: fuzz/run_fuzzers.sh BUILD_DIR FILE_SECONDS BLOCK_SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd)/fuzz
file_seconds=$2
block_seconds=$3
source_dir=$(cd "$(dirname "$0")" && pwd)
file_targets=(pack unpack)
block_targets=(quantize encode_block decode_block transform vector_paths coded)

# A run of one input never takes more than milliseconds; 30 s leaves room for
# a loaded machine.
common=(-timeout=30 -rss_limit_mb=2048 -dict="$source_dir/spq.dict")
# A fixed seed (CI's) makes a run of the same tree go the same way.
[[ -n ${SPQ_FUZZ_SEED:-} ]] && common+=(-seed="$SPQ_FUZZ_SEED")
passed=0
failed=0

replay() {
  local target=$1
  local inputs=()
  mapfile -t inputs < <(find "$build/seeds/$target" "$source_dir/regressions/$target" \
    -type f ! -name '.*' 2>/dev/null | sort)
  if "$build/fuzz_$target" "${common[@]}" "${inputs[@]}" >"$build/logs/replay-$target.log" 2>&1; then
    echo "replay $target: ${#inputs[@]} inputs, every check held"
    ((passed++))
  else
    echo "replay $target: FAILED"
    tail -n 40 "$build/logs/replay-$target.log"
    ((failed++))
  fi
}

mkdir -p "$build/logs"
rm -f "$build"/logs/check-*.txt
# The whole-program targets make their private directories here; a fuzzer
# stopped at its time limit leaves its own behind.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
for target in "${file_targets[@]}" "${block_targets[@]}"; do replay "$target"; done

declare -A pids
start() {
  local target=$1 seconds=$2
  mkdir -p "$build/corpus/$target" "$build/findings/$target" "$build/seeds/$target"
  # The saved findings seed the fuzzer too (a target may have no other seeds).
  local seeds=("$build/seeds/$target")
  [[ -d $source_dir/regressions/$target ]] && seeds+=("$source_dir/regressions/$target")
  # Standard error is discarded: a failed check writes its report here.
  SPQ_FUZZ_REPORT=$build/logs/check-$target.txt \
    "$build/fuzz_$target" "${common[@]}" -max_total_time="$seconds" -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
    "$build/corpus/$target" "${seeds[@]}" >"$build/logs/fuzz-$target.log" 2>&1 &
  pids[$target]=$!
}
for target in "${file_targets[@]}"; do start "$target" "$file_seconds"; done
for target in "${block_targets[@]}"; do start "$target" "$block_seconds"; done

for target in "${file_targets[@]}" "${block_targets[@]}"; do
  log=$build/logs/fuzz-$target.log
  if wait "${pids[$target]}"; then
    echo "fuzz $target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)"
    ((passed++))
  else
    echo "fuzz $target: FINDING (input kept in $build/findings/$target/)"
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)' "$log" | tail -n 60
    [[ -f $build/logs/check-$target.txt ]] && cat "$build/logs/check-$target.txt"
    ((failed++))
  fi
done

rm -rf "$TMPDIR"
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
