#!/usr/bin/env bash
# Peak resident memory over a whole show, of two builds in turns: each plays
# the show from its start to its end (7:58, fullscreen on DISPLAY, SDL's
# silent sound driver, the repository's res/) and its peak is what the
# system counted for it (GNU time's maximum resident set size), with the load
# average beside each run and each build's mean at the end. One round takes
# some 16 minutes. Needs DISPLAY and /usr/bin/time (Debian package "time").
#
#   bench/compare_peak_memory.sh OLD_EXE [ROUNDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! -x "$1" ]]; then
  echo "usage: $0 OLD_EXE [ROUNDS] [BUILD_DIR]  (OLD_EXE: the other build's interlude)" >&2
  exit 2
fi
old=$(realpath "$1")
rounds=${2:-1}
build=$(realpath "${3:-build}")
[[ -x "$build/interlude" ]] || { echo "$0: no $build/interlude; build it first" >&2; exit 2; }
[[ -n "${DISPLAY:-}" ]] || { echo "$0: set DISPLAY" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "$0: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
ln -s "$PWD/res" "$folder/res"
for ((round = 1; round <= rounds; round++)); do
  for which in old new; do
    exe=$old
    [[ $which == new ]] && exe="$build/interlude"
    before=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$(date +%s)
    (cd "$folder" && SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M %x' -o "$folder/peak" "$exe" \
      2>"$folder/errors") || true
    read -r kb code < <(tail -n 1 "$folder/peak")
    after=$(cut -d' ' -f1-3 /proc/loadavg)
    if [[ $code != 0 ]]; then
      echo "$which ($exe): the show ended with code $code" >&2
      cat "$folder/errors" >&2
      exit 1
    fi
    echo "$which  load $before .. $after  $(($(date +%s) - start)) s  peak" \
      "$(awk -v kb="$kb" 'BEGIN { printf "%.1f MiB", kb / 1024 }')"
    echo "$which $kb" >>"$folder/results"
  done
done
awk '{ sum[$1] += $2; runs[$1]++ }
  END { for (w = 0; w < 2; w++) { which = w ? "new" : "old"
    printf "%s, mean of %d: peak %.1f MiB\n", which, runs[which], sum[which] / runs[which] / 1024 } }' \
  "$folder/results"
