#!/bin/bash
# Remakes core/spqz/trained_contexts.bin, the tables of context states with
# which every segment of a version-2 .SPQZ starts (one per variant of the
# block model), from synthesised material only: sox makes a few signals
# (repeatably, -R), spqpack packs each at several target SNRs, and
# train_contexts learns both tables from the packed files.
#
#   tools/coded_table/make_trained_contexts.sh BUILD_DIR [OUT]
#
# BUILD_DIR holds a build of this tree (compressor/spqpack and
# tools/train_contexts); OUT is core/spqz/trained_contexts.bin unless given.
# The same sox, build and tree give the same tables byte for byte.
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here/../../core/spqz/trained_contexts.bin}
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

synth() { sox -R -n -r 44100 -b 16 "$@"; }
# A slow sine sweep over the whole band.
synth -c 1 sweep.wav synth 40 sine 40-12000 vol 0.5
# A two-voice organ: square and triangle tones, stereo, with tremolo.
synth -c 2 organ.wav synth 40 square 110 triangle 330 tremolo 3 40 vol 0.25
# Buzz through formant-like band passes, pitch gliding (a vowel-ish sound).
synth -c 1 buzz.wav synth 40 sawtooth 90-180 bandpass 700 300h bandpass 1200 500h \
  tremolo 4 80 gain -n -6
# Brown noise and low-passed white noise, stereo: a rumble.
synth -c 2 rumble.wav synth 40 brownnoise whitenoise lowpass 3000 tremolo 0.2 50 vol 0.3
# Bright noise bursts over a quiet sine: transients and near-silence.
synth -c 1 bursts.wav synth 40 whitenoise highpass 4000 tremolo 1.5 95 vol 0.2

for wav in sweep organ buzz rumble bursts; do
  for snr in 25 30 35 40 45; do
    "$build/compressor/spqpack" -q --snr "$snr" -o "$wav.$snr.SPQ" "$wav.wav"
  done
done
"$build/tools/train_contexts" "$out" ./*.SPQ
