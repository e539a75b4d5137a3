#!/usr/bin/env bash
# Remakes the trade-off plots and table of docs/tradeoff.md: spqsweep on real
# recordings that Debian packages ship, and on the generated sample.
#
#   tools/sweep_examples.sh [BUILD_DIR]
#
# Needs sox and the packages alsa-utils (the voice prompts) and
# singularity-music (the music); BUILD_DIR (default build) is built first.
# Writes docs/tradeoff-music.png and docs/tradeoff-speech.png (the target
# sweep, the smallest .SPQZ for 40 dB marked) and prints the table as
# markdown. JOBS, when set, is the number of programs run at once.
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

echo "| recording | target | restore | SNR (dB) | step | .SPQZ | rounding + FLAC -8 | .SPQZ / rounding | FLAC -8 (lossless) |"
echo "| --- | ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: |"
for name in music speech generated; do
  /usr/bin/python3 - "$name" <<'PY'
import csv
import sys
name = sys.argv[1]
for row in csv.DictReader(open(f"{name}.csv")):
    if row["curve"] == "rounding" or row["target_db"] not in ("30", "40", "50"):
        continue
    if row["status"] != "ok":
        print(f"| {name} | {row['target_db']} | {row['curve']} | unreachable | | | | | |")
        continue
    rounded = row["rounded_flac_bps"]
    print(f"| {name} | {row['target_db']} | {row['curve']} | {row['snr_db']} "
          f"| {float(row['step']):.4g} | {float(row['spqz_bps']):.2f} "
          f"| {f'{float(rounded):.2f}' if rounded else '-'} "
          f"| {row['spqz_to_rounded'] or '-'} | {float(row['lossless_flac_bps']):.2f} |")
PY
done
echo
echo "(bits per sample of the original)"
