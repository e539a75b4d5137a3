#!/usr/bin/env bash
# Measures spqpack and spqunpack on generated audio.
#
#   bench/run_benchmarks.sh [RUNS]
#
# Builds the programs and the benchmarks optimised (-O2) in build-bench/,
# makes a 10-minute 44.1 kHz stereo WAV file of tones and noise, and prints:
# the micro-benchmarks of the per-block work; the median wall time of RUNS
# runs (default 5) of spqpack and spqunpack on that file, next to `cp` of
# the file and io_floor (the same file I/O without any transform) and next
# to the blocks alone (micro-benchmark time per block times the number of
# blocks); instructions per block under callgrind when valgrind is there;
# the programs on each kernel path paired with bench/fftw_blocks, the same
# per-block work with FFTW in double, with the ratios of their wall and CPU
# times; and the peak resident memory for the 10-minute file and a
# 60-minute one.
# Uses hyperfine for the timings when it is installed. Needs about 3 GB of
# space under ${TMPDIR:-/tmp} for the 60-minute files, removed at the end.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs="${1:-5}"
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/run_benchmarks.sh [RUNS]" >&2
  exit 1
fi

echo "Building in $build (preset bench) ..."
(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null)

spqpack="$build/compressor/spqpack"
spqunpack="$build/expander/spqunpack"
spqpack_on="$build/bench/spqpack_on"
spqunpack_on="$build/bench/spqunpack_on"
fftw_blocks="$build/bench/fftw_blocks"
io_floor="$build/bench/io_floor"
make_sample_wav="$build/tools/make_sample_wav"
micro="$build/bench/spq_benchmarks"

work="$(mktemp -d "${TMPDIR:-/tmp}/spq-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/restore" "$work/long" "$work/long/restore"

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# seconds DIR OUTPUT COMMAND...: the median wall time of $runs runs of
# COMMAND in DIR, after one run that warms the caches. Each run creates
# DIR/OUTPUT afresh: it is removed before every run, untimed, since
# replacing a large file costs the file system more than writing a new one.
# Standard output and standard error are discarded.
seconds() {
  local dir="$1" output="$2"
  shift 2
  if command -v hyperfine >/dev/null; then
    (cd "$dir" && hyperfine --shell=none --warmup 1 --runs "$runs" \
      --prepare "rm -f $(printf '%q' "$output")" \
      --export-json "$work/hyperfine.json" -- "$(printf '%q ' "$@")" >/dev/null)
    sed -n 's/.*"median": *\([0-9.eE+-]*\).*/\1/p' "$work/hyperfine.json" | head -n 1
  else
    (cd "$dir" && rm -f "$output" && "$@" >/dev/null 2>&1)
    local i start end
    for ((i = 0; i < runs; i++)); do
      rm -f "$dir/$output"
      start=$EPOCHREALTIME
      (cd "$dir" && "$@" >/dev/null 2>&1)
      end=$EPOCHREALTIME
      awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
    done | median
  fi
}

# peak_kib DIR COMMAND...: the peak resident set size of one run, in KiB.
peak_kib() {
  local dir="$1"
  shift
  if [[ -x /usr/bin/time ]]; then
    (cd "$dir" && /usr/bin/time -v "$@" 2>&1 >/dev/null) |
      awk -F': *' '/Maximum resident set size/ { print $2 }'
  else
    echo "n/a"
  fi
}

# blocks WAV: the number of 512-sample blocks of a canonical WAV file.
blocks() {
  local size
  size=$(stat -c %s "$1")
  echo $(((((size - 44) / 2) + 511) / 512))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Making a 10-minute 44.1 kHz stereo WAV file ..."
"$make_sample_wav" "$work/song.wav" 600 2 44100
(cd "$work" && "$spqpack" song.wav >/dev/null)
block_count=$(blocks "$work/song.wav")

echo
echo "== Micro-benchmarks ($runs repetitions)"
"$micro" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/micro.json" --benchmark_out_format=json |
  grep -E '^(Benchmark|-+$|BM_)' | grep -vE '^BM_[A-Za-z]+(/threads:[0-9]+)?_(mean|stddev|cv) '

# The median time per iteration of a micro-benchmark, in seconds (with one
# repetition there is no median, only the run itself).
micro_seconds() {
  local name="$1_median"
  ((runs > 1)) || name="$1"
  awk -v name="\"$name\"," '
    $1 == "\"name\":" { hit = ($2 == name) }
    hit && $1 == "\"real_time\":" { t = $2 }
    hit && $1 == "\"time_unit\":" {
      unit = $2; gsub(/[",]/, "", unit); sub(",", "", t)
      scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1
      printf "%.9f\n", t * scale; exit
    }' "$work/micro.json"
}
encode_block=$(micro_seconds BM_EncodeBlock)
decode_block=$(micro_seconds BM_DecodeBlock)
encode_blocks=$(awk -v t="$encode_block" -v n="$block_count" 'BEGIN { printf "%.3f", t * n }')
decode_blocks=$(awk -v t="$decode_block" -v n="$block_count" 'BEGIN { printf "%.3f", t * n }')

echo
echo "== Whole runs on the 10-minute file ($(stat -c %s "$work/song.wav") bytes, $block_count blocks;"
echo "   median of $runs runs, each writing a new file, standard output to /dev/null)"
cp_time=$(seconds "$work" copy.wav cp song.wav copy.wav)
floor_pack=$(seconds "$work" floor.SPQ "$io_floor" song.wav floor.SPQ 44 1024 2048)
pack=$(seconds "$work" song.SPQ "$spqpack" song.wav)
floor_unpack=$(seconds "$work" floor.wav "$io_floor" song.SPQ floor.wav 136 2048 1024)
unpack=$(seconds "$work/restore" song.wav "$spqunpack" ../song.SPQ)

printf '%-30s %9s   %s\n' "" "seconds" "ratio"
printf '%-30s %9.3f\n' "cp of the WAV file" "$cp_time"
printf '%-30s %9.3f   %s\n' "io_floor, spqpack's I/O" "$floor_pack" "1.00 floor"
printf '%-30s %9.3f   %s\n' "spqpack" "$pack" "$(ratio "$pack" "$floor_pack") floor"
printf '%-30s %9.3f   %s\n' "  its blocks alone (micro)" "$encode_blocks" \
  "$(ratio "$pack" "$encode_blocks") run/blocks"
printf '%-30s %9.3f   %s\n' "io_floor, spqunpack's I/O" "$floor_unpack" "1.00 floor"
printf '%-30s %9.3f   %s\n' "spqunpack" "$unpack" "$(ratio "$unpack" "$floor_unpack") floor"
printf '%-30s %9.3f   %s\n' "  its blocks alone (micro)" "$decode_blocks" \
  "$(ratio "$unpack" "$decode_blocks") run/blocks"
echo "(blocks alone = micro-benchmark time per block x $block_count; target run/blocks <= 1.15)"

if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
  echo
  echo "== Instructions per block (callgrind, 10-second stereo file, BlockEncoder::encodeBlock and BlockDecoder::decodeBlock inclusive)"
  mkdir "$work/short" "$work/short/restore"
  "$make_sample_wav" "$work/short/short.wav" 10 2 44100
  short_blocks=$(blocks "$work/short/short.wav")
  (cd "$work/short" && valgrind --tool=callgrind --callgrind-out-file=pack.cg "$spqpack" short.wav \
    >/dev/null 2>&1)
  (cd "$work/short/restore" && valgrind --tool=callgrind --callgrind-out-file=../unpack.cg \
    "$spqunpack" ../short.SPQ >/dev/null 2>&1)
  per_block() {
    callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
      awk -v f="$2" -v n="$short_blocks" 'index($0, f) { gsub(",", "", $1); printf "%.0f", $1 / n; exit }'
  }
  printf '%-30s %9s\n' "encodeBlock" "$(per_block "$work/short/pack.cg" 'spq::BlockEncoder::encodeBlock(')"
  printf '%-30s %9s\n' "decodeBlock" "$(per_block "$work/short/unpack.cg" 'spq::BlockDecoder::decodeBlock(')"
  echo "(target <= 130000 each)"
fi

# paired DIR OUTPUT_A OUTPUT_B -- COMMAND_A... -- COMMAND_B...: runs the two
# commands alternately $runs times (at least 7) in DIR, each writing its
# output afresh, and prints the median wall and CPU (user + system) seconds
# of each: "wallA cpuA wallB cpuB".
paired() {
  local dir="$1" outA="$2" outB="$3"
  shift 4
  local a=() b=()
  while [[ "$1" != "--" ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local n=$((runs < 7 ? 7 : runs)) i
  : >"$work/paired.a"
  : >"$work/paired.b"
  for ((i = 0; i < n; i++)); do
    rm -f "$dir/$outA" "$dir/$outB"
    (cd "$dir" && /usr/bin/time -f "%e %U %S" -a -o "$work/paired.a" "${a[@]}" >/dev/null 2>&1)
    (cd "$dir" && /usr/bin/time -f "%e %U %S" -a -o "$work/paired.b" "${b[@]}" >/dev/null 2>&1)
  done
  local wa ca wb cb
  wa=$(awk '{ print $1 }' "$work/paired.a" | median)
  ca=$(awk '{ print $2 + $3 }' "$work/paired.a" | median)
  wb=$(awk '{ print $1 }' "$work/paired.b" | median)
  cb=$(awk '{ print $2 + $3 }' "$work/paired.b" | median)
  echo "$wa $ca $wb $cb"
}

if [[ -x /usr/bin/time ]]; then
  echo
  echo "== Against FFTW in double doing the same per-block work (bench/fftw_blocks: one"
  echo "   512-point plan, FFTW_MEASURE), paired runs on the 10-minute file, medians of"
  echo "   $((runs < 7 ? 7 : runs)); ratios are the program's time over FFTW's, and over io_floor's wall"
  floor_pack_wall=$(paired "$work" floor.SPQ floor2.SPQ -- "$io_floor" song.wav floor.SPQ 44 1024 2048 \
    -- "$io_floor" song.wav floor2.SPQ 44 1024 2048 | awk '{ print $1 }')
  floor_unpack_wall=$(paired "$work" floor.wav floor2.wav -- "$io_floor" song.SPQ floor.wav 136 2048 1024 \
    -- "$io_floor" song.SPQ floor2.wav 136 2048 1024 | awk '{ print $1 }')
  printf '%-22s %8s %8s %8s %8s %9s %9s %9s\n' "" "wall" "cpu" "fftw wall" "fftw cpu" \
    "wall/fftw" "cpu/fftw" "wall/floor"
  for path in scalar portable avx2 avx512; do
    "$spqpack_on" "$path" --version >/dev/null 2>&1 || continue
    read -r w c fw fc < <(paired "$work" song.SPQ fftw.SPQ -- "$spqpack_on" "$path" song.wav \
      -- "$fftw_blocks" pack song.wav fftw.SPQ)
    printf '%-22s %8.3f %8.3f %8.3f %8.3f %9s %9s %9s\n' "spqpack, $path" "$w" "$c" "$fw" "$fc" \
      "$(ratio "$w" "$fw")" "$(ratio "$c" "$fc")" "$(ratio "$w" "$floor_pack_wall")"
    read -r w c fw fc < <(paired "$work/restore" song.wav fftw.wav -- "$spqunpack_on" "$path" \
      ../song.SPQ -- "$fftw_blocks" unpack ../song.SPQ fftw.wav)
    printf '%-22s %8.3f %8.3f %8.3f %8.3f %9s %9s %9s\n' "spqunpack, $path" "$w" "$c" "$fw" "$fc" \
      "$(ratio "$w" "$fw")" "$(ratio "$c" "$fc")" "$(ratio "$w" "$floor_unpack_wall")"
  done
  echo "(targets: cpu/fftw <= 1.00; stretch: wall/floor <= 2.00)"
fi

# threads_table DIR INPUT PACKED WAV: both programs on INPUT for each number
# of threads, each paired with io_floor doing the same file work.
threads_table() {
  local dir="$1" input="$2" packed="$3" wav="$4" all
  all=$(nproc)
  local floor_pack floor_unpack cpu1_pack="" cpu1_unpack="" n w c
  printf '%-22s %8s %8s %10s %10s\n' "" "wall" "cpu" "wall/floor" "cpu/-j 1"
  for n in 1 2 4 8 "$all"; do
    read -r w c floor_pack _ < <(paired "$dir" "$packed" floor.SPQ -- "$spqpack" -j "$n" "$input" \
      -- "$io_floor" "$input" floor.SPQ 44 1024 2048)
    [[ -n "$cpu1_pack" ]] || cpu1_pack="$c"
    printf '%-22s %8.3f %8.3f %10s %10s\n' "spqpack -j $n" "$w" "$c" "$(ratio "$w" "$floor_pack")" \
      "$(ratio "$c" "$cpu1_pack")"
  done
  for n in 1 2 4 8 "$all"; do
    read -r w c floor_unpack _ < <(paired "$dir/restore" "$wav" floor.wav -- "$spqunpack" -j "$n" \
      "../$packed" -- "$io_floor" "../$packed" floor.wav 136 2048 1024)
    [[ -n "$cpu1_unpack" ]] || cpu1_unpack="$c"
    printf '%-22s %8.3f %8.3f %10s %10s\n' "spqunpack -j $n" "$w" "$c" \
      "$(ratio "$w" "$floor_unpack")" "$(ratio "$c" "$cpu1_unpack")"
  done
}

if [[ -x /usr/bin/time ]]; then
  echo
  echo "== Threads: the programs with -j N paired with io_floor (synced before it"
  echo "   closes, as the programs are), medians of $((runs < 7 ? 7 : runs)), 10-minute file"
  threads_table "$work" song.wav song.SPQ song.wav
  echo "(targets with the default threads: wall/floor <= 1.00, stretch 0.60; cpu/-j 1 <= 1.15)"
fi

echo
echo "== Peak resident memory (KiB; target <= 8192 with the default threads, 4096 with -j 1,"
echo "   the same for both lengths)"
pack_peak=$(peak_kib "$work" "$spqpack" song.wav)
unpack_peak=$(peak_kib "$work/restore" "$spqunpack" ../song.SPQ)
pack_one_peak=$(peak_kib "$work" "$spqpack" -j 1 song.wav)
unpack_one_peak=$(peak_kib "$work/restore" "$spqunpack" -j 1 ../song.SPQ)
echo "Making a 60-minute file ..."
"$make_sample_wav" "$work/long/long.wav" 3600 2 44100
long_pack_peak=$(peak_kib "$work/long" "$spqpack" long.wav)
long_unpack_peak=$(peak_kib "$work/long/restore" "$spqunpack" ../long.SPQ)
long_pack_one_peak=$(peak_kib "$work/long" "$spqpack" -j 1 long.wav)
long_unpack_one_peak=$(peak_kib "$work/long/restore" "$spqunpack" -j 1 ../long.SPQ)
if [[ -x /usr/bin/time ]]; then
  echo
  echo "== Threads on the 60-minute file"
  threads_table "$work/long" long.wav long.SPQ long.wav
fi
rm -rf "$work/long"
printf '%-30s %12s %12s\n' "" "10 minutes" "60 minutes"
printf '%-30s %12s %12s\n' "spqpack" "$pack_peak" "$long_pack_peak"
printf '%-30s %12s %12s\n' "spqunpack" "$unpack_peak" "$long_unpack_peak"
printf '%-30s %12s %12s\n' "spqpack -j 1" "$pack_one_peak" "$long_pack_one_peak"
printf '%-30s %12s %12s\n' "spqunpack -j 1" "$unpack_one_peak" "$long_unpack_one_peak"
