#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, GL, end to end,
# fuzz). Starts a virtual display when none is set.
#
#   scripts/test.sh              the test command (CI runs exactly this); it
#                                first checks the sources' format (scripts/format.sh)
#   scripts/test.sh --sanitize   the same tests built with AddressSanitizer,
#                                UndefinedBehaviorSanitizer and leak detection,
#                                then the texture loader's tests with
#                                ThreadSanitizer (which excludes the others)
#   scripts/test.sh --linux-only the test command without its Windows part (the
#                                Windows build's tests under Wine), and without
#                                installing its toolchain; CI never skips it
usage="[--sanitize | --linux-only]"
source "$(dirname "$0")/common.sh"

sanitize=no
windows=yes
[[ $# -le 1 ]] || refuse
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=yes windows=no ;;
  --linux-only) windows=no ;;
  *) refuse ;;
esac
cd "$root"
# The Windows part installs its own (scripts/build-windows.sh).
step="installing what the tests need"
scripts/install-deps.sh test
step="checking the format"
scripts/format.sh --check

jobs=$(nproc)
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts clients.
# It must not reset when its last client leaves: tests come and go all the
# time, and one that connects during a reset finds no display.
start_virtual_display() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ $(wc -l <"$number_file") -ge 1 ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  local number
  number=$(tr -dc 0-9 <"$number_file")
  rm -f "$number_file"
  if [[ -z "$number" ]]; then
    fail "the virtual display (Xvfb) did not start"
  fi
  export DISPLAY=":$number"
}
if [[ -z "${DISPLAY:-}" ]]; then
  start_virtual_display
  echo "test.sh: tests draw on a virtual display, $DISPLAY"
else
  echo "test.sh: tests draw on the display $DISPLAY"
fi
# No sound card here: a silent device paced in real time.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

if [[ $sanitize == yes ]]; then
  build=build-sanitize preset=sanitize
  export ASAN_OPTIONS="detect_leaks=1"
else
  build=build preset=test
fi
step="building the tests in $build/"
scripts/configure.sh "$build" "$preset"
cmake --build "$build" -j"$jobs"
step="the tests of $build/"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 300)

if [[ $sanitize == yes ]]; then
  # The loader's threads under ThreadSanitizer, in a build of their own.
  step="building the texture loader's tests in build-tsan/"
  scripts/configure.sh build-tsan tsan
  cmake --build build-tsan -j"$jobs" --target texture_loader_gl_test
  step="the texture loader's tests under ThreadSanitizer"
  (cd build-tsan && ctest --output-on-failure --no-tests=error -R '^TextureLoaderTest\.' --timeout 600)
  exit 0
fi

# The Windows build's tests, cross-built and run under Wine on the same display.
if [[ $windows == yes ]]; then
  windows_start=$SECONDS
  step="building the Windows tests"
  scripts/build-windows.sh --tests
  # The Wine prefix first (some 11 to 35 s), before tests start in parallel.
  step="making the Wine prefix"
  scripts/wine-run.sh build-windows/tests/wine cmd /c exit
  step="the Windows tests under Wine"
  (cd build-windows/tests && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 300)
  # The show itself: the Linux end-to-end tests run against it, stills beside
  # the Linux build's, a fullscreen screenshot.
  step="the Windows show under Wine"
  scripts/test-windows-show.sh
  echo "test.sh: the Windows part took $((SECONDS - windows_start)) s"
fi

# Fuzz targets need clang's libFuzzer; they run for a bounded time each.
step="building the fuzz targets in build-fuzz/"
scripts/configure.sh build-fuzz fuzz
cmake --build build-fuzz -j"$jobs"
step="the fuzz targets"
(cd build-fuzz && ctest --output-on-failure --no-tests=error -L fuzz --timeout 300)
