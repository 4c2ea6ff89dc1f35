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
#                                Windows build's tests under Wine); CI never
#                                skips it
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=OFF
windows=yes
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=ON windows=no ;;
  --linux-only) windows=no ;;
  *) echo "usage: $0 [--sanitize | --linux-only]" >&2; exit 2 ;;
esac
scripts/install-deps.sh test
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
    echo "test.sh: the virtual display (Xvfb) did not start" >&2
    exit 1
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

if [[ "$sanitize" == ON ]]; then
  build=build-sanitize
  export ASAN_OPTIONS="detect_leaks=1"
else
  build=build
fi
# Every option stated, so that no earlier configuration of the folder changes it.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTERLUDE_WERROR=ON \
  -DINTERLUDE_TESTS=ON -DINTERLUDE_FUZZ=OFF -DINTERLUDE_SANITIZE="$sanitize" \
  -DINTERLUDE_TSAN=OFF >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 300)

if [[ "$sanitize" == ON ]]; then
  # The loader's threads under ThreadSanitizer, in a build of their own.
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTERLUDE_WERROR=ON \
    -DINTERLUDE_TESTS=ON -DINTERLUDE_FUZZ=OFF -DINTERLUDE_SANITIZE=OFF -DINTERLUDE_TSAN=ON >/dev/null
  cmake --build build-tsan -j"$jobs" --target texture_loader_gl_test
  (cd build-tsan && ctest --output-on-failure --no-tests=error -R '^TextureLoaderTest\.' --timeout 600)
  exit 0
fi

# The Windows build's tests, cross-built and run under Wine on the same display.
if [[ "$windows" == yes ]]; then
  windows_start=$SECONDS
  scripts/build-windows.sh --tests
  # The Wine prefix first (some 11 to 35 s), before tests start in parallel.
  scripts/wine-run.sh build-windows/tests/wine cmd /c exit
  (cd build-windows/tests && ctest --output-on-failure --no-tests=error -j"$jobs" --timeout 300)
  # The show itself: the Linux end-to-end tests run against it, stills beside
  # the Linux build's, a fullscreen screenshot.
  scripts/test-windows-show.sh
  echo "test.sh: the Windows part took $((SECONDS - windows_start)) s"
fi

# Fuzz targets need clang's libFuzzer; they run for a bounded time each.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTERLUDE_FUZZ=ON -DINTERLUDE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
(cd build-fuzz && ctest --output-on-failure --no-tests=error -L fuzz --timeout 300)
