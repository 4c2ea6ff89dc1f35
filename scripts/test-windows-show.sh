#!/usr/bin/env bash
# The Windows build's show itself, under Wine on the display $DISPLAY, after
# both builds and their tests (scripts/test.sh runs it):
# - the Linux end-to-end tests that run the show as a process, pointed at
#   interlude.exe: the walkthrough to its end, stills by scene, start-up's
#   report of a damaged res/, a rehearsal that picks up edits;
# - stills at a few moments beside the Linux build's, a few pixels apart at
#   most (the two builds' compilers may round a little differently);
# - the show fullscreen from the repository's res/, whose screenshot shows
#   the aquarium's water, ended by Escape with code 0.
usage=""
source "$(dirname "$0")/common.sh"
[[ $# -eq 0 ]] || refuse
cd "$root"
linux=build
work=$(mktemp -d /tmp/interlude-windows-show-XXXXXX)
show_pid=""
cleanup() {
  [[ -n "$show_pid" ]] && kill "$show_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

step="the Linux end-to-end tests against the Windows show"
export INTERLUDE_SHOW_UNDER_TEST=$PWD/scripts/wine-show.sh
"$linux/tests/director/show_run_test" --gtest_brief=1 \
  --gtest_filter='ShowRun.TheWalkthrough*:ShowRun.Stills*:StartupReport.*'
"$linux/tests/rehearsal/rehearsal_process_test" --gtest_brief=1 \
  --gtest_filter='OnItsOwnDisplay.ARehearsalPicksUpEdits*'
unset INTERLUDE_SHOW_UNDER_TEST

# At most this share of pixels may differ by more than the fuzz.
size=480x270
most_differing=$((480 * 270 / 100))
step="the stills beside Linux's"
for time in 0:06 2:05 4:20; do
  "$linux/interlude" --still "$time" --out "$work/linux.png" --size "$size"
  scripts/wine-show.sh --still "$time" --out "$work/windows.png" --size "$size"
  differing=$(compare -metric AE -fuzz 6% "$work/linux.png" "$work/windows.png" null: 2>&1 || true)
  if ! [[ "$differing" =~ ^[0-9]+$ ]] || ((differing > most_differing)); then
    fail "the still at $time differs from Linux's in $differing pixels"
  fi
  echo "$me: the still at $time is Linux's, $differing pixels apart"
done

# The show opens in the aquarium: its upper right is water, blue-green. It
# may take a while to load under Wine on a busy machine.
step="the fullscreen show"
scripts/wine-show.sh >"$work/show.log" 2>&1 &
show_pid=$!
water=0
for _ in $(seq 30); do
  sleep 3
  import -window root "$work/screen.png"
  water=$(convert "$work/screen.png" -crop 40%x10%+1100+30 -fx 'b > r + 0.12 && g > r + 0.04' \
    -format '%[fx:round(100 * mean)]' info:)
  ((water >= 80)) && break
done
# Without a window manager nothing gives the show the keyboard; Windows would.
window=$(xdotool search --onlyvisible --classname interlude.exe | head -1 || true)
[[ -n "$window" ]] && xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$show_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$show_pid" 2>/dev/null; then
  fail "Escape did not end the show"
fi
code=0
wait "$show_pid" || code=$?
show_pid=""
if ((code != 0)) || ((water < 80)); then
  cat "$work/show.log" >&2
  cp "$work/screen.png" /tmp/interlude-windows-screen.png
  fail "the fullscreen show: exit code $code, water in $water% of the upper right (80% at" \
    "least); its screenshot: /tmp/interlude-windows-screen.png"
fi
echo "$me: the fullscreen show shows the aquarium ($water% water) and ends by Escape"
