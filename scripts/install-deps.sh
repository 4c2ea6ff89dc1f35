#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
#   scripts/install-deps.sh run       to build and run the show
#   scripts/install-deps.sh test      to build it and run the Linux tests
#   scripts/install-deps.sh windows   to cross-build it for Windows and run
#                                     its tests under Wine
usage="run|test|windows"
source "$(dirname "$0")/common.sh"

# The console needs libmicrohttpd, libsodium, nlohmann-json and cpp-httplib,
# and TweetNaCl, which the build puts into its page.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev
  libturbojpeg0-dev libspng-dev libfreetype-dev libfontconfig-dev
  libvorbis-dev libmpg123-dev
  libmicrohttpd-dev libsodium-dev nlohmann-json3-dev libcpp-httplib-dev node-tweetnacl
  fonts-dejavu-core
)
# The Windows build: MinGW-w64's -posix compilers (std::thread), nasm for
# libjpeg-turbo's SIMD, dpkg-dev and xz for Debian's source packages, the
# autotools for libmicrohttpd and libsodium (whose Debian source has no
# configure), Wine (64-bit only: wine32 breaks the launcher for 64-bit
# programs) for its tests, and TweetNaCl for the console page it embeds.
windows_packages=(
  build-essential cmake ninja-build pkg-config
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 nasm dpkg-dev xz-utils patch autoconf automake libtool make
  wine wine64 xvfb xauth imagemagick zip
  node-tweetnacl
)
# The tests also drive the console page in Debian's Chromium.
test_packages=(
  "${run_packages[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool imagemagick libx11-dev
  sox libsox-fmt-mp3 espeak-ng lame vorbis-tools ffmpeg python3 python3-fonttools
  fonts-leckerli-one python3-pil
  chromium chromium-driver
)

[[ $# -eq 1 ]] || refuse
case "$1" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) refuse ;;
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
    fail "missing packages (${missing[*]}) and neither root nor sudo to install them"
  fi
fi
echo "$me: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
step="reading the package lists (apt-get update)"
"${as_root[@]}" apt-get update -qq
step="installing ${missing[*]}"
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
