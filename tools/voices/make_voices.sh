#!/usr/bin/env bash
# Makes the nine voice lines of the show: espeak-ng speaks each line in a
# low, unhurried male voice; sox shapes it like an announcement over a hall's
# PA (rumble cut, presence lifted, levelled, a short hall reverb, peaks at
# -1 dBFS before encoding); lame encodes it as 22,050 Hz mono MP3.
# Deterministic: the same tools give the same files.
#
# Usage: tools/voices/make_voices.sh [output folder, default res]
#        tools/voices/make_voices.sh --review <folder>
#   --review writes each line's statistics and a spectrogram (PNG) of the
#   encoded file into <folder>, to be looked at like a level meter.
set -euo pipefail
cd "$(dirname "$0")/../.."

review=""
if [[ $# -gt 2 || ($# -eq 2 && $1 != --review) || ($# -eq 1 && $1 == -*) ]]; then
  echo "usage: $0 [output folder] | --review <folder>" >&2
  exit 2
fi
if [[ "${1:-}" == "--review" ]]; then
  review=$2
  mkdir -p "$review"
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
else
  out=${1:-res}
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work" ${review:+"$out"}' EXIT

voice=en-us+m3
words_per_minute=135
pitch=32
# file name : what is said
lines=(
  "attention_humans_this_is_the_mid_compo_break:Attention, humans! This is the mid compo break."
  "go_into_the_tunnel_and_pee_then_come_back_with_a_beer:Go into the tunnel, and pee. Then come back, with a beer."
  "you_have_7_minutes:You have seven minutes."
  "nobody_expects_the_spanish_inquisition:Nobody expects the Spanish Inquisition!"
  "this_can_be_done_on_a_c64:This can be done on a C sixty-four."
  "booze:Booze!"
  "c64:C sixty-four!"
  "access_denied:Access denied."
  "pants_off:Pants off!"
)

for line in "${lines[@]}"; do
  name=${line%%:*}
  text=${line#*:}
  espeak-ng -v "$voice" -s "$words_per_minute" -p "$pitch" -g 3 -w "$work/$name.raw.wav" "$text"
  # -R: the same dither noise on every run.
  # The all-pass chain turns the synthetic voice's sharp pulses into a
  # rounder wave, which leaves more loudness under the same peak. Silence is
  # cut at both ends, so that a line starts on its cue frame and ends with
  # its reverb.
  sox -R "$work/$name.raw.wav" -b 16 "$work/$name.wav" \
    highpass 120 \
    allpass 150 0.5q allpass 300 0.5q allpass 600 0.5q allpass 1200 0.5q \
    equalizer 250 1.0q -2 \
    equalizer 2800 1.2q +4 \
    compand 0.002,0.25 6:-70,-70,-30,-16,-12,-10,0,-10 0 -70 0.005 \
    silence 1 0.005 -50d \
    pad 0.01 0.5 \
    reverb 30 60 55 100 15 -3 \
    reverse silence 1 0.01 -70d reverse \
    norm -1
  lame --quiet --noreplaygain -m m -b 64 "$work/$name.wav" "$out/$name.mp3"
  if [[ -n "$review" ]]; then
    sox "$out/$name.mp3" -n stats 2>"$review/$name.stats.txt"
    sox "$out/$name.mp3" -n spectrogram -x 900 -y 320 -z 90 -t "$name" -o "$review/$name.png"
    printf '%-56s %5.2f s  peak %s dBFS  rms %s dBFS\n' "$name" \
      "$(soxi -D "$out/$name.mp3")" \
      "$(awk '/Pk lev dB/ {print $4}' "$review/$name.stats.txt")" \
      "$(awk '/RMS lev dB/ {print $4}' "$review/$name.stats.txt")"
  fi
done
