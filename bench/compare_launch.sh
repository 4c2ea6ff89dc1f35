#!/usr/bin/env bash
# Launch to first frame of two builds of the show, run in turns so that both
# meet the same load, with the load average beside each run and the means of
# each build's runs at the end. Needs DISPLAY; run from anywhere.
#
#   bench/compare_launch.sh OLD_EXE [ROUNDS] [BUILD_DIR]
#
# OLD_EXE is the other build's interlude; the new one is BUILD_DIR's (build/
# by default), whose show_process_bench times both (5 launches a run).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || $# -gt 3 || ! -x "$1" || ! ${2:-3} =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 OLD_EXE [ROUNDS] [BUILD_DIR]  (OLD_EXE: the other build's interlude)" >&2
  exit 2
fi
old=$(realpath "$1")
rounds=${2:-3}
build=$(realpath "${3:-build}")
bench="$build/bench/show_process_bench"
[[ -x "$bench" ]] || { echo "$0: no $bench; build it first" >&2; exit 2; }
[[ -n "${DISPLAY:-}" ]] || { echo "$0: set DISPLAY" >&2; exit 2; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
  for which in old new; do
    exe=$old
    [[ $which == new ]] && exe="$build/interlude"
    load=$(cut -d' ' -f1 /proc/loadavg)
    line=$(INTERLUDE_EXE="$exe" "$bench" --benchmark_filter=BM_LaunchToFirstFrame 2>&1 |
      grep '^BM_LaunchToFirstFrame' || true)
    if [[ -z $line || $line == *ERROR* ]]; then
      echo "$which ($exe): ${line:-no result}" >&2
      exit 1
    fi
    echo "$which  load $load  $line"
    echo "$which $line" >>"$results"
  done
done
# Means of every figure a run gives: the time and each "name=value" counter
# (their names' spaces joined by underscores first).
sed -E 's/files and fonts/files_and_fonts/; s/loader context/loader_context/; s/ ([0-9]) ([a-zA-Z])/ \1_\2/g' \
  "$results" | awk '
  {
    which = $1; runs[which]++
    sum[which, "launch"] += $3
    for (i = 4; i <= NF; i++) if (split($i, kv, "=") == 2) {
      value = kv[2]
      if (value ~ /k$/) value = substr(value, 1, length(value) - 1) * 1000
      if (!(kv[1] in seen)) { seen[kv[1]] = 1; order[++count] = kv[1] }
      sum[which, kv[1]] += value
    }
  }
  END {
    for (w = 0; w < 2; w++) {
      which = w ? "new" : "old"
      printf "%s, mean of %d runs (ms): launch to first frame %.0f", which, runs[which], sum[which, "launch"] / runs[which]
      for (i = 1; i <= count; i++) printf ", %s %.0f", order[i], sum[which, order[i]] / runs[which]
      printf "\n"
    }
  }'
