#!/usr/bin/env bash
# Cross-builds the show for 64-bit Windows with MinGW-w64 and packs it for
# crews: dist/interlude-<version>-windows-x64.zip (interlude.exe, trackc.exe,
# res/, show/, README.txt). Installs what is missing first.
#
#   scripts/build-windows.sh            the zip, built in build-windows/show/
#   scripts/build-windows.sh --tests    the Windows tests instead, in build-windows/tests/
#                                       (scripts/test.sh runs them under Wine)
#
# The libraries it links are built static from Debian's source packages,
# once, into build-windows/deps/ (scripts/windows-deps.sh, which lists them).
usage="[--tests]"
source "$(dirname "$0")/common.sh"
[[ $# -le 1 ]] || refuse
case "${1:-}" in
  "") preset=windows build=build-windows/show deps_options=() ;;
  --tests) preset=windows-tests build=build-windows/tests deps_options=(--tests) ;;
  *) refuse ;;
esac
cd "$root"
step="installing the Windows toolchain"
scripts/install-deps.sh windows
step="building the Windows libraries"
scripts/windows-deps.sh "$windows_deps" "${deps_options[@]}"
step="building $build/"
scripts/configure.sh "$build" "$preset"
cmake --build "$build" -j"$(nproc)"
if [[ $preset == windows ]]; then
  step="packing it"
  scripts/pack.sh windows "$build"
fi
