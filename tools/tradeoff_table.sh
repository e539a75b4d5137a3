#!/usr/bin/env bash
# Prints, as a markdown table, what a few (redparam, factor) pairs do to the
# sample audio: the share of stored values that are zero, the mean and the
# longest run of zeros, and the signal-to-noise ratio of the restored audio.
#
#   tools/tradeoff_table.sh [BUILD_DIR [SECONDS]]
#
# BUILD_DIR is a configured build (default: build, as made by
# `cmake --preset default`); the programs and tools are built in it first.
set -euo pipefail

build=$(realpath "${1:-build}")
seconds=${2:-3}
# redparam:factor pairs, from a near copy to nothing left.
pairs=(0:0.015625 0:0.5 0:4 0.1:0.015625 0.3:0.015625 1:0.015625 1:1 3:0.015625 3:4 10:0.015625)

cmake --build "$build" --target spqpack spqunpack spqmeasure make_sample_wav >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir restored
"$build/tools/make_sample_wav" sample.wav "$seconds"

echo "| \`redparam\` | \`factor\` | zero values | mean zero run | longest zero run | SNR (dB) |"
echo "| ---: | ---: | ---: | ---: | ---: | ---: |"
for pair in "${pairs[@]}"; do
  redparam=${pair%%:*}
  factor=${pair##*:}
  "$build/compressor/spqpack" sample.wav "$redparam" "$factor" >/dev/null
  (cd restored && "$build/expander/spqunpack" ../sample.SPQ >/dev/null)
  # The total row: file, blocks, zeros %, mean run, longest run, SNR dB.
  "$build/tools/measure/spqmeasure" sample.wav sample.SPQ restored/sample.wav |
    awk -v r="$redparam" -v f="$factor" \
      '$1 == "total" { printf "| %s | %s | %s %% | %s | %s | %s |\n", r, f, $3, $4, $5, $6 }'
done
blocks=$("$build/tools/measure/spqmeasure" sample.wav sample.SPQ restored/sample.wav |
  awk '$1 == "total" { print $2 }')
echo
echo "Sample: ${seconds} s of make_sample_wav audio, $(stat -c %s sample.wav) bytes of WAV;" \
  "${blocks} blocks, $(stat -c %s sample.SPQ) bytes packed for every pair."
