#!/usr/bin/env bash
# Remakes docs/tradeoff.md's table of settings on real recordings: the defaults, a
# fixed step, spqpack --snr 30, 40 and 50, and a near copy, each packed,
# restored and measured (SNR, edge/mid, bits per sample with zstd and xz,
# against FLAC).
#
#   tools/snr_examples.sh [BUILD_DIR]
#
# Needs sox, espeak-ng and the packages alsa-utils (voice prompts),
# singularity-music (music) and sound-theme-freedesktop (sound effects);
# BUILD_DIR (default build) is built first. Prints the table as markdown.
set -euo pipefail

build=$(realpath "${1:-build}")
cmake --build "$build" --target spqpack spqunpack spqmeasure >/dev/null
spqpack="$build/compressor/spqpack"
spqunpack="$build/expander/spqunpack"
spqmeasure="$build/tools/measure/spqmeasure"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# music: the first 30 s of Awakening, 48 kHz stereo.
sox /usr/share/games/singularity/music/Awakening.ogg -b 16 whole.wav
"$spqmeasure" --cut 30 whole.wav music.wav
# music -30 dB: the same, 30 dB quieter, as a quiet recording is.
sox music.wav quiet-music.wav gain -30
# prompts: the eight alsa-utils voice prompts joined, 48 kHz mono.
alsa=/usr/share/sounds/alsa
sox "$alsa"/Front_{Center,Left,Right}.wav "$alsa"/Rear_{Center,Left,Right}.wav \
  "$alsa"/Side_{Left,Right}.wav prompts.wav
# espeak: a synthetic voice, 22.05 kHz mono.
espeak-ng -v en -w espeak.wav "Packed files trade fidelity for runs of zeros. \
Each block of five hundred and twelve samples is transformed, its small coefficients \
are dropped, and the rest are stored in steps. A general purpose compressor does the rest."
# effects: the freedesktop sound theme's short sounds, 44.1 kHz stereo.
fd=/usr/share/sounds/freedesktop/stereo
for name in bell complete dialog-information dialog-warning message power-plug \
  device-added device-removed; do
  sox "$fd/$name.oga" -r 44100 -c 2 -b 16 "fx-$name.wav"
done
sox fx-*.wav effects.wav

# One packing of file with spqpack's arguments after it: its SNR, edge/mid,
# step and sizes as a markdown row.
row() {
  local recording=$1 label=$2 file=$3
  shift 3
  local said step
  said=$("$spqpack" -f -o input.SPQ "$file" "$@" 2>&1 >/dev/null)
  # The step: the one --snr chose, or the factor given.
  step=$(sed -n 's/.*: step \([^,]*\),.*/\1/p' <<<"$said")
  [[ -n $step ]] || step=${2:-1}
  "$spqunpack" -q -f -o restored.wav input.SPQ
  "$spqmeasure" --csv --compressors -- "$file" input.SPQ restored.wav |
    /usr/bin/python3 "$work/row.py" "$recording" "$label" "$step"
}

# The row, from spqmeasure --csv on standard input.
cat >"$work/row.py" <<'PY'
import csv
import sys
recording, label, step = sys.argv[1:4]
row = next(csv.DictReader(sys.stdin))
flac = float(row["flac_bps"])
xz = float(row["spq_xz_bps"])
zst = float(row["spq_zst_bps"])
print(f"| {recording} | {label} | {float(step):.3g} | {row['snr_db']} | {row['edge_mid']} "
      f"| {zst:.2f} | {xz:.2f} | {flac:.2f} | {100 * xz / flac:.0f} % |")
PY

echo "| recording | setting | step | SNR (dB) | edge/mid | packed + zstd | packed + xz | FLAC | xz / FLAC |"
echo "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for recording in music quiet-music prompts espeak effects; do
  file=$recording.wav
  row "$recording" "defaults (\`1 1\`)" "$file" 1 1
  row "$recording" "\`0 0.125\`" "$file" 0 0.125
  for target in 30 40 50; do
    row "$recording" "\`--snr $target\`" "$file" --snr "$target"
  done
  row "$recording" "near copy (\`0 0.0156255\`)" "$file" 0 0.0156255
done
echo
echo "(bits per sample of the original; 16 for the WAV file)"
