#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
# Usage: scripts/install-deps.sh run|test|windows
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev
  libturbojpeg0-dev libspng-dev libfreetype-dev libfontconfig-dev
  libvorbis-dev libmpg123-dev
  fonts-dejavu-core
)
# The Windows build: MinGW-w64's -posix compilers (std::thread), nasm for
# libjpeg-turbo's SIMD, dpkg-dev and xz for Debian's source packages, Wine
# (64-bit only: wine32 breaks the launcher for 64-bit programs) for its tests.
windows_packages=(
  build-essential cmake ninja-build pkg-config
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 nasm dpkg-dev xz-utils patch
  wine wine64 xvfb xauth imagemagick zip
)
test_packages=(
  "${run_packages[@]}"
  "${windows_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool imagemagick libx11-dev
  sox libsox-fmt-mp3 espeak-ng lame vorbis-tools ffmpeg python3 python3-fonttools
  fonts-leckerli-one python3-pil
)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) echo "usage: $0 run|test|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
  fi
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
