#!/usr/bin/env bash
# Makes the small sound files the audio tests play: pure tones of known
# length, rate and pitch, encoded as MP3 (lame) and Ogg Vorbis (oggenc).
# Usage: make_fixtures.sh <output folder>
set -euo pipefail
if [[ $# -ne 1 || $1 == -* ]]; then
  echo "usage: $0 <output folder>" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tone <name> <rate> <channels> <seconds> <hz...>: a 16-bit WAV at half scale,
# one frequency per channel.
tone() {
  local name=$1 rate=$2 channels=$3 seconds=$4
  shift 4
  local synth=()
  for hz in "$@"; do synth+=(sine "$hz"); done
  sox -q -D -n -r "$rate" -c "$channels" -b 16 "$work/$name.wav" synth "$seconds" "${synth[@]}" vol 0.5
}

tone mono22 22050 1 1.0 440
tone high22 22050 1 1.0 8000
tone stereo44 44100 2 1.5 440 660
tone stereo48 48000 2 1.0 1000 1500
tone long44 44100 2 4.0 440 660
# The show's sounds for tests that follow a whole run by ear: a long music
# tone and one short tone per voice line, each at its own pitch.
tone music12 44100 2 12.0 200 200
# Eight minutes of it, for a show fitted to breaks: as long as the show's own.
tone music480 22050 1 480.0 200
for hz in 600 1000 1400 1800 2200 2600 3000 3400 3800; do
  tone "voice$hz" 22050 1 0.3 "$hz"
  lame --quiet --noreplaygain -b 64 "$work/voice$hz.wav" "$out/voice_$hz.mp3"
done

lame --quiet --noreplaygain -b 64 "$work/mono22.wav" "$out/tone_22050_mono.mp3"
lame --quiet --noreplaygain -b 128 "$work/stereo44.wav" "$out/tone_44100_stereo.mp3"
lame --quiet --noreplaygain -b 128 "$work/stereo48.wav" "$out/tone_48000_stereo.mp3"
oggenc --quiet --serial 1 -q 4 -o "$out/tone_22050_mono.ogg" "$work/mono22.wav"
oggenc --quiet --serial 1 -q 4 -o "$out/tone_22050_8k.ogg" "$work/high22.wav"
oggenc --quiet --serial 1 -q 4 -o "$out/tone_44100_stereo.ogg" "$work/stereo44.wav"
oggenc --quiet --serial 1 -q 4 -o "$out/music_4s.ogg" "$work/long44.wav"
oggenc --quiet --serial 1 -q 4 -o "$out/music_12s.ogg" "$work/music12.wav"
oggenc --quiet --serial 1 -q 0 -o "$out/music_8min.ogg" "$work/music480.wav"
