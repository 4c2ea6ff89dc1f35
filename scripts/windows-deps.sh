#!/usr/bin/env bash
# Builds the libraries the Windows build links, static, from Debian's source
# packages, into a cache: DEPS/prefix. A library is built again only when its
# Debian version, its recipe below or a library it uses changes.
#
#   scripts/windows-deps.sh DEPS [--tests]     --tests adds GoogleTest
#
# apt-get reads a sources list and keeps its lists of its own under DEPS/apt;
# the machine's apt configuration is left as it is. apt checks every file it
# fetches against the archive's signed index.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

deps=$(realpath -m "${1:?usage: $0 DEPS [--tests]}")
with_tests=no
[[ "${2:-}" == --tests ]] && with_tests=yes
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
mkdir -p "$deps"/{apt/lists/partial,apt/cache/archives/partial,sources,src,build,stamps} "$prefix"

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$deps/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options=(
  -o "Dir::Etc::SourceList=$deps/apt/sources.list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
  -o "APT::Sandbox::User=root"
)

# The lists are read again once a day; without the network, yesterday's do.
refresh_lists() {
  local marker=$deps/apt/lists/updated
  if [[ -f "$marker" && -z $(find "$marker" -mmin +1440) ]]; then return; fi
  if apt-get "${apt_options[@]}" -qq update; then
    touch "$marker"
  elif [[ -f "$marker" ]]; then
    echo "windows-deps: apt-get update failed; using the lists of $(date -r "$marker" +%F)" >&2
  else
    echo "windows-deps: apt-get update failed and no lists were kept" >&2
    exit 1
  fi
}

# Every version of a source package the lists know, newest first.
source_versions() {
  apt-cache "${apt_options[@]}" showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u | sort -r -V
}

# The files a .dsc names, less the upstream signatures (.asc), which some
# mirrors lack: apt has checked the rest against the signed index.
dsc_files() {
  sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$1" | grep -v '\.asc$'
}

# fetch PACKAGE: the newest version whose files can all be had, unpacked with
# Debian's patches into DEPS/src/PACKAGE; prints the version.
fetch() {
  local package=$1 version dsc folder
  folder=$deps/sources/$package
  mkdir -p "$folder"
  for version in $(source_versions "$package"); do
    dsc=$folder/${package}_${version#*:}.dsc
    if [[ ! -f "$dsc" ]]; then
      (cd "$folder" && apt-get "${apt_options[@]}" -qq source --download-only \
        "$package=$version" >/dev/null 2>&1) || true
    fi
    [[ -f "$dsc" ]] || continue
    local complete=yes file
    for file in $(dsc_files "$dsc"); do [[ -f "$folder/$file" ]] || complete=no; done
    if [[ $complete == yes ]]; then
      echo "$version"
      return
    fi
  done
  echo "windows-deps: no version of $package could be fetched" >&2
  exit 1
}

unpack() {
  local package=$1 version=$2 folder dsc tree file
  folder=$deps/sources/$package
  dsc=$folder/${package}_${version#*:}.dsc
  tree=$deps/src/$package
  rm -rf "$tree"
  mkdir -p "$tree"
  for file in $(dsc_files "$dsc"); do
    case "$file" in
      *.orig.tar.*) tar -xf "$folder/$file" -C "$tree" --strip-components=1 ;;
      *.orig-*.tar.*)
        # A component: its own folder, as dpkg-source lays it out.
        local component=${file##*.orig-}
        component=${component%%.tar.*}
        mkdir -p "$tree/$component"
        tar -xf "$folder/$file" -C "$tree/$component" --strip-components=1
        ;;
      *.debian.tar.*) tar -xf "$folder/$file" -C "$tree" ;;
    esac
  done
  if [[ -f "$tree/debian/patches/series" ]]; then
    local patch options
    while read -r patch options; do
      [[ -z "$patch" || "$patch" == \#* ]] && continue
      patch -d "$tree" -s --batch -N ${options:--p1} <"$tree/debian/patches/$patch"
    done <"$tree/debian/patches/series"
  fi
}

cmake_build() {
  local name=$1 source=$2
  shift 2
  rm -rf "$deps/build/$name"
  cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DINTERLUDE_DEPS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build/$name.log" 2>&1 ||
    { tail -30 "$deps/build/$name.log" >&2; return 1; }
}
cmake_install() {
  local name=$1
  shift
  cmake --build "$deps/build/$name" -j"$jobs" "$@" >>"$deps/build/$name.log" 2>&1 &&
    { [[ $# -gt 0 ]] || cmake --install "$deps/build/$name" >>"$deps/build/$name.log" 2>&1; } ||
    { tail -30 "$deps/build/$name.log" >&2; return 1; }
}

# Recipes. Each builds $tree into $prefix.
build_zlib() {
  # Debian's source lacks the Windows resource file of the DLL: the static
  # library alone, installed by hand.
  cmake_build zlib "$tree"
  cmake_install zlib --target zlibstatic
  mkdir -p "$prefix/lib" "$prefix/include"
  install -m644 "$deps/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
  install -m644 "$tree/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"
}
build_libogg() {
  cmake_build libogg "$tree" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
  cmake_install libogg
}
build_libvorbis() {
  cmake_build libvorbis "$tree" -DCMAKE_PREFIX_PATH="$prefix"
  cmake_install libvorbis
}
build_mpg123() {
  cmake_build mpg123 "$tree/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF
  cmake_install mpg123
}
build_libjpeg-turbo() {
  cmake_build libjpeg-turbo "$tree" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
    -DCMAKE_ASM_NASM_COMPILER=nasm
  cmake_install libjpeg-turbo
}
build_libspng() {
  # Its CMake will not configure with the shared library off: both are built,
  # the static one is linked (SPNG_STATIC).
  cmake_build libspng "$tree" -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake_install libspng
}
build_freetype() {
  # The one zlib of the program, and none of the optional libraries.
  cmake_build freetype "$tree" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  cmake_install freetype
}
build_libsdl2() {
  # Only what the show uses: video with OpenGL, events, timers, threads and
  # sound. No renderers, game controllers, haptics, sensors or Vulkan.
  cmake_build libsdl2 "$tree" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF
  cmake_install libsdl2
}
build_googletest() {
  cmake_build googletest "$tree" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
  cmake_install googletest
}

# Each library after those it uses.
packages=(zlib libogg libvorbis mpg123 libjpeg-turbo libspng freetype libsdl2)
[[ $with_tests == yes ]] && packages+=(googletest)
declare -A uses=([libvorbis]=libogg [libspng]=zlib [freetype]=zlib)

refresh_lists
toolchain_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
declare -A stamp
# The libraries are built side by side, each once those it uses are done:
# much of each build is its configure step, which runs on one core.
declare -A builder
failed=no
wait_for() {
  local package=$1
  [[ -n "${builder[$package]:-}" ]] || return 0
  if ! wait "${builder[$package]}"; then
    echo "windows-deps: $package failed to build" >&2
    failed=yes
  fi
  builder[$package]=""
}
for package in "${packages[@]}"; do
  version=$(fetch "$package")
  recipe=$(declare -f "build_$package" cmake_build cmake_install unpack)
  key="$package $version gcc $toolchain_version $(sha256sum <"$toolchain" | cut -c1-16)"
  key+=" $(sha256sum <<<"$recipe" | cut -c1-16)"
  for used in ${uses[$package]:-}; do key+=" [${stamp[$used]}]"; done
  stamp[$package]=$key
  if [[ -f "$deps/stamps/$package" && $(<"$deps/stamps/$package") == "$key" ]]; then
    continue
  fi
  for used in ${uses[$package]:-}; do wait_for "$used"; done
  [[ "$failed" == yes ]] && break
  echo "windows-deps: building $package $version"
  rm -f "$deps/stamps/$package"
  (
    unpack "$package" "$version"
    tree=$deps/src/$package
    "build_$package"
    echo "$key" >"$deps/stamps/$package"
  ) &
  builder[$package]=$!
done
for package in "${packages[@]}"; do wait_for "$package"; done
[[ "$failed" == no ]]
