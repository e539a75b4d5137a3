#!/usr/bin/env bash
# Remakes the README's trade-off plots and table: spqsweep on real
# recordings that Debian packages ship, and on the generated sample.
#
#   tools/sweep_examples.sh [BUILD_DIR]
#
# Needs sox and the packages alsa-utils (the voice prompts) and
# singularity-music (the music); BUILD_DIR (default build) is built first.
# Writes docs/tradeoff-music.png and docs/tradeoff-speech.png (the cheapest
# pair for 40 dB marked) and prints the table as markdown. JOBS, when set,
# is the number of pairs run at once.
set -euo pipefail

build=$(realpath "${1:-build}")
docs=$(realpath "$(dirname "$0")/../docs")
cmake --build "$build" --target spqpack spqunpack spqmeasure make_sample_wav >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
alsa=/usr/share/sounds/alsa
sox "$alsa"/Front_{Center,Left,Right}.wav "$alsa"/Rear_{Center,Left,Right}.wav \
  "$alsa"/Side_{Left,Right}.wav speech.wav
sox /usr/share/games/singularity/music/Awakening.ogg -b 16 music.wav
"$build/tools/make_sample_wav" generated.wav 30

sweep=("$build/tools/spqsweep" ${JOBS:+-j "$JOBS"})
"${sweep[@]}" -t 40 -o music --title "Music: Awakening (singularity-music), 48 kHz stereo, first 30 s" \
  music.wav >/dev/null
"${sweep[@]}" -t 40 -o speech --title "Speech: the alsa-utils voice prompts, 48 kHz mono, 11.4 s" \
  speech.wav >/dev/null
"${sweep[@]}" -o generated generated.wav >/dev/null
mkdir -p "$docs"
# Small enough to keep in the repository.
for name in music speech; do
  /usr/bin/python3 - "$name.png" "$docs/tradeoff-$name.png" <<'PY'
import sys
import matplotlib.image
image = matplotlib.image.imread(sys.argv[1])
matplotlib.image.imsave(sys.argv[2], image[:, :, :3])
PY
done

echo "| recording | \`redparam\` | \`factor\` | SNR (dB) | packed + xz | packed + zstd | FLAC (lossless) | WAV + xz (lossless) |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for name in music speech generated; do
  /usr/bin/python3 - "$name" <<'PY'
import csv
import sys
name = sys.argv[1]
shown = [(0, 0.015625), (0, 0.125), (0, 1), (0, 4), (1, 1)]
for row in csv.DictReader(open(f"{name}.csv")):
    pair = (float(row["redparam"]), float(row["factor"]))
    if pair in shown:
        print(f"| {name} | {row['redparam']} | {row['factor']} | {row['snr_db']} "
              f"| {float(row['spq_xz_bps']):.2f} | {float(row['spq_zst_bps']):.2f} "
              f"| {float(row['flac_bps']):.2f} | {float(row['wav_xz_bps']):.2f} |")
PY
done
echo
echo "(bits per sample of the original)"
