#!/usr/bin/env bash
# Makes the nine voice lines of the show: espeak-ng speaks each line in a
# low, unhurried male voice; sox shapes it like an announcement over a hall's
# PA (rumble cut, presence lifted, levelled, a short hall reverb, peaks at
# -1 dBFS before encoding); lame encodes it as 22,050 Hz mono MP3.
# Then, under voice/, the clips a show fitted to a break joins into "You have
# twelve minutes": the phrase, the numbers one to fifty-nine, the units and
# "and", in the same voice and shaping, trimmed tight with short fades so that
# they join without a gap or a click, each brought to one speech level so that
# any line made of them is as loud as the nine.
# Deterministic: the same tools give the same files.
#
# Usage: tools/voices/make_voices.sh [output folder, default res]
#        tools/voices/make_voices.sh --review <folder>
#   --review writes each line's and clip's statistics and a spectrogram (PNG)
#   of the encoded file into <folder>, to be looked at like a level meter, and
#   joins clips into lines for 1, 7, 12, 59, 60, 61 and 125 minutes and a day,
#   whose loudness (EBU R128) it prints beside the nine lines'.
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

# The announcer's voice and the PA's shaping, up to the silence cut at the
# start. -R: the same dither noise on every run. The all-pass chain turns the
# synthetic voice's sharp pulses into a rounder wave, which leaves more
# loudness under the same peak.
speak() {  # words per minute, text, raw wav, shaped wav, then sox effects to end the chain
  local rate=$1 text=$2 raw=$3 shaped=$4
  shift 4
  espeak-ng -v "$voice" -s "$rate" -p "$pitch" -g 3 -w "$raw" "$text"
  sox -R "$raw" -b 16 "$shaped" \
    highpass 120 \
    allpass 150 0.5q allpass 300 0.5q allpass 600 0.5q allpass 1200 0.5q \
    equalizer 250 1.0q -2 \
    equalizer 2800 1.2q +4 \
    compand 0.002,0.25 6:-70,-70,-30,-16,-12,-10,0,-10 0 -70 0.005 \
    silence 1 0.005 -50d \
    "$@"
}

encode() {  # wav, mp3
  lame --quiet --noreplaygain -m m -b 64 "$1" "$2"
}

review_file() {  # mp3, name
  [[ -n "$review" ]] || return 0
  sox "$1" -n stats 2>"$review/$2.stats.txt"
  sox "$1" -n spectrogram -x 900 -y 320 -z 90 -t "$2" -o "$review/$2.png"
  printf '%-56s %5.2f s  peak %s dBFS  rms %s dBFS\n' "$2" \
    "$(soxi -D "$1")" \
    "$(awk '/Pk lev dB/ {print $4}' "$review/$2.stats.txt")" \
    "$(awk '/RMS lev dB/ {print $4}' "$review/$2.stats.txt")"
}

for line in "${lines[@]}"; do
  name=${line%%:*}
  text=${line#*:}
  # Silence is cut at both ends, so that a line starts on its cue frame and
  # ends with its reverb.
  speak "$words_per_minute" "$text" "$work/$name.raw.wav" "$work/$name.wav" \
    pad 0.01 0.5 \
    reverb 30 60 55 100 15 -3 \
    reverse silence 1 0.01 -70d reverse \
    norm -1
  encode "$work/$name.wav" "$out/$name.mp3"
  review_file "$out/$name.mp3" "$name"
done

# --- The clips of "You have twelve minutes" -----------------------------------

# Each clip is spoken alone: a comma after the words that lead on keeps the
# voice up, a full stop after the units lets it fall as at a line's end.
ones=(one two three four five six seven eight nine ten eleven twelve thirteen fourteen
      fifteen sixteen seventeen eighteen nineteen)
clips=("you_have:You have," "and:and," "minute:minute." "minutes:minutes."
       "hour:hour." "hours:hours.")
for word in "${ones[@]}"; do clips+=("$word:$word,"); done
for tens in twenty thirty forty fifty; do
  clips+=("$tens:$tens,")
  for one in "${ones[@]:0:9}"; do clips+=("$tens-$one:$tens-$one,"); done
done

# A word said alone is drawn out as at a line's end: a little faster, the
# joined words keep the pace of the lines ("You have seven minutes." takes
# 1.72 s at 135, its three words alone 1.71 s at 150).
clip_words_per_minute=150
# One speech level for every clip, in RMS over the clip; a line joined from
# them measures about -18 LUFS, as the nine do. A clip whose peak would pass
# -1 dBFS at that level stays lower.
clip_rms=-18.8
mkdir -p "$out/voice"
for clip in "${clips[@]}"; do
  name=${clip%%:*}
  text=${clip#*:}
  # The reverb is kept, so the words sound in the same hall as the lines; its
  # tail is cut where it has fallen 45 dB, under the next word's start.
  speak "$clip_words_per_minute" "$text" "$work/$name.raw.wav" "$work/$name.shaped.wav" \
    pad 0 0.3 \
    reverb 30 60 55 100 15 -3 \
    reverse silence 1 0.005 -45d reverse
  gain=$(sox "$work/$name.shaped.wav" -n stats 2>&1 | awk -v target="$clip_rms" '
    /Pk lev dB/ {peak = $4} /RMS lev dB/ {rms = $4}
    END {g = target - rms; if (g > -1 - peak) g = -1 - peak; printf "%.2f", g}')
  # Fades of 3 ms in and 12 ms out: the clips start and end at silence, so
  # joining two makes no step.
  sox -R "$work/$name.shaped.wav" "$work/$name.wav" gain "$gain" fade t 0.003 0 0.012
  encode "$work/$name.wav" "$out/voice/$name.mp3"
  [[ -n "$review" ]] && mkdir -p "$review/voice"
  review_file "$out/voice/$name.mp3" "voice/$name"
done

# Lines joined from the clips as the show joins them, measured beside the nine.
if [[ -n "$review" ]]; then
  loudness() {
    ffmpeg -nostats -hide_banner -i "$1" -af ebur128 -f null - 2>&1 |
      awk '/^ *I:/ {print $2}' | tail -1
  }
  for line in "${lines[@]}"; do
    name=${line%%:*}
    printf '%-56s %s LUFS\n' "$name" "$(loudness "$out/$name.mp3")"
  done
  joined=("1:you_have one minute" "7:you_have seven minutes" "12:you_have twelve minutes"
          "59:you_have fifty-nine minutes" "60:you_have one hour"
          "61:you_have one hour and one minute" "125:you_have two hours and five minutes"
          "1440:you_have twenty-four hours")
  for entry in "${joined[@]}"; do
    minutes=${entry%%:*}
    parts=()
    for word in ${entry#*:}; do
      # ffmpeg reads lame's note of its encoder delay and padding and leaves
      # them out, as the show's decoder does.
      ffmpeg -nostats -hide_banner -loglevel error -y -i "$out/voice/$word.mp3" \
        "$work/join_$word.wav"
      parts+=("$work/join_$word.wav")
    done
    sox "${parts[@]}" "$review/joined_$minutes.wav"
    sox "$review/joined_$minutes.wav" -n spectrogram -x 900 -y 320 -z 90 \
      -t "joined: $minutes minutes" -o "$review/joined_$minutes.png"
    printf '%-56s %s LUFS  %5.2f s\n' "joined: $minutes minutes" \
      "$(loudness "$review/joined_$minutes.wav")" "$(soxi -D "$review/joined_$minutes.wav")"
  done
fi
