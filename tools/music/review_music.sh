#!/usr/bin/env bash
# Meters the rendered music like a mastering engineer would, into a folder:
# loudness and true peak of the whole file by ffmpeg's EBU R128 meter, and
# for the whole piece and for each section a spectrogram (PNG) and sox's
# statistics. The sections come from the score, so the pictures line up
# with the section map.
#
# Usage: tools/music/review_music.sh <folder> [music.ogg] [score]
#   run from the repository root after building interlude_music
#   (defaults: res/bandesonore.ogg, show/music.score).
set -euo pipefail
cd "$(dirname "$0")/../.."

if [[ $# -lt 1 || $# -gt 3 || $1 == -* ]]; then
  echo "usage: $0 <folder> [music.ogg] [score]" >&2
  exit 2
fi
out=$1
ogg=${2:-res/bandesonore.ogg}
score=${3:-show/music.score}
tool=""
for candidate in build-music/tools/music/interlude_music build/tools/music/interlude_music; do
  [[ -x "$candidate" ]] && tool=$candidate && break
done
[[ -n "$tool" ]] || { echo "build interlude_music first" >&2; exit 1; }
mkdir -p "$out"

printf 'file %s: %s s, %s Hz, %s channels\n' "$ogg" "$(soxi -D "$ogg")" "$(soxi -r "$ogg")" "$(soxi -c "$ogg")"
# ffmpeg's summary: integrated loudness, range and true peak.
ffmpeg -nostdin -hide_banner -nostats -i "$ogg" -filter_complex ebur128=peak=true:framelog=verbose \
  -f null - 2>"$out/ebur128.txt" || true
awk '/Summary:/ {on=1; n=0} on && n++ < 14' "$out/ebur128.txt" | tail -13
sox "$ogg" -n spectrogram -x 1600 -y 513 -z 100 -t "whole piece" -o "$out/whole.png"

# RMS level of a band of the file (a steep sinc filter), in dBFS.
band() { sox "$1" -n sinc -n 32767 "$2" stats 2>&1 | awk '/RMS lev dB/ {print $4}'; }

n=0
printf '\n%-3s %-12s %8s %8s %8s %7s | RMS dBFS by band: %6s %7s %7s %7s %6s\n' "#" section start \
  "pk dBFS" "RMS dBFS" LUFS "<120" 120-500 500-2k 2k-6k ">6k"
while read -r name first frames; do
  n=$((n + 1))
  start=$(awk -v f="$first" 'BEGIN {printf "%.3f", f / 44100}')
  length=$(awk -v f="$frames" 'BEGIN {printf "%.3f", f / 44100}')
  base=$(printf '%02d_%s' "$n" "$name")
  sox "$ogg" "$out/$base.wav" trim "$start" "$length"
  sox "$out/$base.wav" -n stats 2>"$out/$base.stats.txt"
  sox "$out/$base.wav" -n spectrogram -x 1200 -y 513 -z 100 -t "$n $name from $start s" -o "$out/$base.png"
  lufs=$(ffmpeg -nostdin -hide_banner -nostats -i "$out/$base.wav" -filter_complex ebur128=framelog=verbose \
         -f null - 2>&1 | awk '/^ *I: / {v=$2} END {print v}')
  printf '%-3s %-12s %8s %8s %8s %7s |                   %6s %7s %7s %7s %6s\n' "$n" "$name" "$start" \
    "$(awk '/Pk lev dB/ {print $4}' "$out/$base.stats.txt")" \
    "$(awk '/RMS lev dB/ {print $4}' "$out/$base.stats.txt")" "$lufs" \
    "$(band "$out/$base.wav" -120)" "$(band "$out/$base.wav" 120-500)" "$(band "$out/$base.wav" 500-2000)" \
    "$(band "$out/$base.wav" 2000-6000)" "$(band "$out/$base.wav" 6000)"
  rm -f "$out/$base.wav"
done < <("$tool" "$score" --sections)
