#!/usr/bin/env bash
# Makes the seeds of sound_stream_fuzzer: three tiny sound files (a mono
# MP3 at 22,050 Hz with an ID3 tag, a stereo MP3, a stereo Ogg Vorbis).
# Usage: tests/fuzz/make_sound_seeds.sh   (from the repository root)
set -euo pipefail
if [[ $# -ne 0 ]]; then
  echo "usage: $0   (from the repository root)" >&2
  exit 2
fi
out=tests/fuzz/corpus/sound_stream_fuzzer
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -q -D -n -r 22050 -c 1 -b 16 "$work/mono.wav" synth 0.1 sine 440 vol 0.5
sox -q -D -n -r 44100 -c 2 -b 16 "$work/stereo.wav" synth 0.1 sine 440 sine 660 vol 0.5
lame --quiet --noreplaygain -b 32 --tt seed --add-id3v2 "$work/mono.wav" "$out/mono_id3.mp3"
lame --quiet --noreplaygain -b 96 "$work/stereo.wav" "$out/stereo.mp3"
oggenc --quiet --serial 1 -q 0 -o "$out/stereo.ogg" "$work/stereo.wav"
