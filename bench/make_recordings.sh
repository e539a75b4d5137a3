#!/usr/bin/env bash
# Makes the synthetic recordings that the figures of the coded form use, in
# DIR (default: the current folder), with sox in its repeatable mode, so
# that every run writes the same bytes:
#
#   bench/make_recordings.sh [DIR]
#
#   noise.wav    pink noise, swelling, low-passed; 60 s, 44.1 kHz mono
#   music.wav    plucked chords with a sawtooth, echoed and reverberated;
#                10 minutes, 44.1 kHz stereo (the file of bench/coded_speed.sh)
#   music60.wav  its first 60 s, left channel (mono)
#   song.wav     its first 20 s, stereo (the README's example)
#
# Needs sox. The trained table of the coded form never saw any of these
# (tools/coded_table/make_trained_contexts.sh makes its own material).
set -euo pipefail
export LC_ALL=C
dir=${1:-.}
mkdir -p "$dir"
cd "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sx() { sox -R "$@"; }

sx -n -r 44100 -b 16 -c 1 noise.wav synth 60 pinknoise tremolo 0.3 60 lowpass 6000 gain -n -6

notes=(C3 E3 G3 A3 F3 D3 B2 G2 C4 E4 D4 A2)
for i in $(seq 0 59); do
  sx -n -r 44100 -b 16 -c 1 "$work/a.wav" synth 0.5 pluck "${notes[$((i % 12))]}"
  sx -n -r 44100 -b 16 -c 1 "$work/b.wav" synth 0.5 pluck "${notes[$(((i * 7 + 3) % 12))]}"
  sx -n -r 44100 -b 16 -c 1 "$work/c.wav" synth 0.5 sawtooth "${notes[$(((i * 5 + 1) % 12))]}" \
    fade 0 0.5 0.4 gain -12
  sx -m "$work/a.wav" "$work/b.wav" "$work/c.wav" "$work/note$(printf %02d "$i").wav"
done
sx "$work"/note*.wav "$work/phrase.wav"
sx "$work/phrase.wav" -c 2 music.wav remix 1 1 delay 0 0.013 repeat 19 reverb 40 gain -n -3
sx music.wav music60.wav trim 0 60 remix 1
sx music.wav song.wav trim 0 20
