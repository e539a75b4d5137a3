#!/usr/bin/env bash
# Times spqz both ways on a packed file beside flac on the WAV file it was
# packed from, and the coded form's whole routes, WAV to .SPQZ and back,
# beside flac's, with the peak resident memory of each run.
#
#   bench/coded_speed.sh BUILD_DIR WAV [FACTOR]
#
# Packs WAV at redparam 0 and FACTOR (default 0.03) in a temporary
# directory, then times `spqz` (coding), `spqz -d` (restoring, checked
# against the packed file), `flac -5` of WAV and `flac -d` of that, then
# `spqpack -z -c`, `spqunpack -c` of the .SPQZ (at the default threads and
# at -j 1), `flac -5 -c` and `flac -d -c`, all writing to /dev/null; each
# run three times; prints the best wall time and the largest peak memory.
# Needs flac and GNU time (/usr/bin/time).
set -euo pipefail
export LC_ALL=C

if (($# < 2)); then
  echo "usage: bench/coded_speed.sh BUILD_DIR WAV [FACTOR]" >&2
  exit 1
fi
build=$(cd "$1" && pwd)
wav=$(realpath "$2")
factor=${3:-0.03}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$wav" in.wav
"$build/compressor/spqpack" in.wav 0 "$factor" >/dev/null

best() {  # label command...: best wall seconds and peak KiB of three runs
  local label=$1 wall peak=0 fastest=
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o timing "$@" >/dev/null 2>&1
    read -r wall kib <timing
    if [[ -z "$fastest" ]] || awk "BEGIN{exit !($wall < $fastest)}"; then fastest=$wall; fi
    ((kib > peak)) && peak=$kib
  done
  printf '%-14s %7.2f s  %6d KiB\n' "$label" "$fastest" "$peak"
}

best "spqz" "$build/converter/spqz" -k -f in.SPQ
best "spqz -d" "$build/converter/spqz" -d -k -f -o back.SPQ in.SPQZ
cmp in.SPQ back.SPQ
best "flac -5" flac -5 -s -f -o in.flac in.wav
best "flac -d" flac -d -s -f -o back.wav in.flac
best "spqpack -z -c" "$build/compressor/spqpack" -q -z -c in.wav 0 "$factor"
best "spqunpack -c" "$build/expander/spqunpack" -q -c in.SPQZ
best "  at -j 1" "$build/expander/spqunpack" -q -j 1 -c in.SPQZ
best "flac -5 -c" flac -5 -s -c in.wav
best "flac -d -c" flac -d -s -c in.flac
echo "sizes: packed $(stat -c %s in.SPQ), coded $(stat -c %s in.SPQZ), flac $(stat -c %s in.flac) bytes"
