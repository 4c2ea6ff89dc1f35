#!/usr/bin/env bash
# Cross-builds the show for 64-bit Windows with MinGW-w64 and packs it for
# crews: dist/interlude-<version>-windows-x64.zip (interlude.exe, trackc.exe,
# res/, show/, README.txt). Installs what is missing first.
#
#   scripts/build-windows.sh            the zip, built in build-windows/show/
#   scripts/build-windows.sh --tests    the Windows tests instead, in build-windows/tests/
#                                       (scripts/test.sh runs them under Wine)
#
# The libraries it links (SDL2, FreeType, libjpeg-turbo, zlib, libspng, libogg,
# libvorbis, mpg123; GoogleTest for the tests) are built static from Debian's
# source packages, once, into build-windows/deps/ (scripts/windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") tests=OFF build=build-windows/show deps_options=() ;;
  --tests) tests=ON build=build-windows/tests deps_options=(--tests) ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac
scripts/install-deps.sh windows
deps=build-windows/deps
scripts/windows-deps.sh "$deps" "${deps_options[@]}"

# Every option stated, so that no earlier configuration of the folder changes it.
# -O2, as the tests' Linux build: GCC 12 at -O3 warns falsely about std::string
# copies (-Wrestrict), and the stills of both systems are compared.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DINTERLUDE_DEPS_PREFIX="$PWD/$deps/prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DINTERLUDE_WERROR=ON -DINTERLUDE_TESTS="$tests" -DINTERLUDE_FUZZ=OFF \
  -DINTERLUDE_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
if [[ "$tests" == OFF ]]; then
  scripts/pack.sh windows "$build"
fi
