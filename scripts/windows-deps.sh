#!/usr/bin/env bash
# Builds the libraries the Windows build links, static, from Debian's source
# packages, into a cache: DEPS/prefix. A library is built again only when its
# Debian version, its recipe below or a library it uses changes.
#
#   scripts/windows-deps.sh DEPS [--tests] [--fetch-only]
#       --tests        adds GoogleTest
#       --fetch-only   fetches the sources and names their versions; builds nothing
#
# The source packages come from the machine's own apt sources: each "deb"
# entry of its sources list and of its sources.list.d (one-line .list files
# and deb822 .sources files) is read as "deb-src", so that a mirror or a
# proxy set up for apt is used here too. Those, and the lists apt-get keeps,
# are under DEPS/apt; the machine's apt configuration is left as it is. apt
# checks every file it fetches against the archive's signed index, with the
# keys the entries name.
usage="DEPS [--tests] [--fetch-only]"
source "$(dirname "$0")/common.sh"
[[ $# -ge 1 ]] || refuse
deps=$(realpath -m "$1")
shift
with_tests=no fetch_only=no
for option in "$@"; do
  case "$option" in
    --tests) with_tests=yes ;;
    --fetch-only) fetch_only=yes ;;
    *) refuse ;;
  esac
done
cd "$root"

# The libraries, each after those it uses, and the static libraries the
# show links from each, each before those it uses. SDL2 comes with a CMake package of its own, GoogleTest
# too (cmake/SystemLibraries.cmake). The console's JSON and HTTP client
# (nlohmann-json3, cpp-httplib) are headers alone.
packages=(zlib libogg libvorbis mpg123 libjpeg-turbo libspng freetype libsdl2
  libmicrohttpd libsodium nlohmann-json3 cpp-httplib)
[[ $with_tests == yes ]] && packages+=(googletest)
declare -A uses=([libvorbis]=libogg [libspng]=zlib [freetype]=zlib)
declare -A links=([zlib]=z [libogg]=ogg [libvorbis]="vorbisfile vorbis" [mpg123]=mpg123
  [libjpeg-turbo]=turbojpeg [libspng]=spng_static [freetype]=freetype [libmicrohttpd]=microhttpd
  [libsodium]=sodium)

prefix=$deps/prefix
toolchain=$windows_toolchain
jobs=$(nproc)
mkdir -p "$deps"/{apt/lists/partial,apt/cache/archives/partial,sources,src,build,stamps} "$prefix"

# The entries of a one-line sources list, each "deb" one as "deb-src".
one_line_as_source() {
  sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p'
}
# The stanzas of a deb822 sources file whose types hold "deb", as
# "deb-src" alone; the others are left out.
deb822_as_source() {
  awk '
    function flush() { if (deb) printf "%s\n", stanza; stanza = ""; deb = 0 }
    /^[[:space:]]*$/ { flush(); next }
    tolower($0) ~ /^types:/ {
      n = split(substr($0, 7), types, /[[:space:]]+/)
      for (i = 1; i <= n; i++) if (types[i] == "deb") deb = 1
      $0 = "Types: deb-src"
    }
    { stanza = stanza $0 "\n" }
    END { flush() }
  '
}
write_sources() {
  local list parts file
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  rm -rf "$deps/apt/sources.list.d"
  mkdir -p "$deps/apt/sources.list.d"
  : >"$deps/apt/sources.list"
  [[ -f "$list" ]] && one_line_as_source <"$list" >"$deps/apt/sources.list"
  for file in "$parts"*.list; do
    [[ -f "$file" ]] && one_line_as_source <"$file" >"$deps/apt/sources.list.d/${file##*/}"
  done
  for file in "$parts"*.sources; do
    [[ -f "$file" ]] && deb822_as_source <"$file" >"$deps/apt/sources.list.d/${file##*/}"
  done
  local entries
  entries=$(derived_sources | grep -c -i -e '^deb-src' -e '^types: deb-src' || true)
  ((entries > 0)) ||
    fail "the machine's apt sources ($list, $parts) name no deb archive to take source packages from"
}
derived_sources() {
  cat "$deps/apt/sources.list"
  find "$deps/apt/sources.list.d" -type f -print0 | sort -z | xargs -0 -r cat
}
apt_options=(
  -o "Dir::Etc::SourceList=$deps/apt/sources.list"
  -o "Dir::Etc::SourceParts=$deps/apt/sources.list.d"
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
  -o "APT::Sandbox::User=root"
)

# The lists are read again once a day, or when the sources changed; without
# the network, those kept do, with a warning.
refresh_lists() {
  local marker=$deps/apt/lists/updated sources
  sources=$(derived_sources | sha256sum)
  if [[ -f "$marker" && -z $(find "$marker" -mmin +1440) && $(<"$marker") == "$sources" ]]; then
    return
  fi
  # apt-get update succeeds even when it could reach no archive.
  local updated=yes
  apt-get "${apt_options[@]}" -qq update || updated=no
  compgen -G "$deps/apt/lists/*Sources*" >/dev/null ||
    fail "apt-get update fetched no source lists from the machine's apt sources (above)"
  if [[ $updated == yes ]]; then
    echo "$sources" >"$marker"
  else
    echo "$me: apt-get update failed (above); going on with the source lists kept" >&2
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

# fetch PACKAGE: the newest version whose files can all be had, into
# DEPS/sources/PACKAGE; sets `version`.
fetch() {
  local package=$1 folder dsc said="" candidate
  folder=$deps/sources/$package
  mkdir -p "$folder"
  version=""
  local versions
  versions=$(source_versions "$package") || true
  [[ -n "$versions" ]] ||
    fail "$package: the source lists of the machine's apt sources hold no such source package"
  for candidate in $versions; do
    dsc=$folder/${package}_${candidate#*:}.dsc
    if [[ ! -f "$dsc" ]]; then
      said=$(cd "$folder" && apt-get "${apt_options[@]}" -qq source --download-only \
        "$package=$candidate" 2>&1 >/dev/null) || true
    fi
    [[ -f "$dsc" ]] || continue
    local complete=yes file
    for file in $(dsc_files "$dsc"); do [[ -f "$folder/$file" ]] || complete=no; done
    if [[ $complete == yes ]]; then
      version=$candidate
      return
    fi
  done
  fail "$package: no version of it could be fetched (of $(echo $versions)); apt-get said: $said"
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

# An autotools build, configured for the toolchain's compilers, static only.
autotools_build() {
  local name=$1 source=$2 triple=x86_64-w64-mingw32
  shift 2
  rm -rf "$deps/build/$name"
  mkdir -p "$deps/build/$name"
  (cd "$deps/build/$name" && "$source/configure" --host=$triple --prefix="$prefix" \
    --disable-shared --enable-static CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib \
    CFLAGS=-O2 "$@" && make -j"$jobs" && make install) >"$deps/build/$name.log" 2>&1 ||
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
build_libmicrohttpd() {
  # The server alone: no TLS (the console signs its requests instead), no
  # documentation, examples or tests.
  autotools_build libmicrohttpd "$tree" --disable-https --without-gnutls --disable-doc \
    --disable-examples --disable-curl --disable-nls --disable-dauth --disable-postprocessor
}
build_libsodium() {
  # Debian's source is the project's tree without its generated configure.
  (cd "$tree" && autoreconf -fi) >"$deps/build/libsodium-autoreconf.log" 2>&1 ||
    { tail -30 "$deps/build/libsodium-autoreconf.log" >&2; return 1; }
  # No stack protector: it would need MinGW's libssp beside it.
  autotools_build libsodium "$tree" --disable-ssp --disable-pie
}
build_nlohmann-json3() {
  mkdir -p "$prefix/include/nlohmann"
  install -m644 "$tree"/single_include/nlohmann/json.hpp "$tree"/single_include/nlohmann/json_fwd.hpp \
    "$prefix/include/nlohmann/"
}
build_cpp-httplib() {
  # The header alone, without TLS (Debian's Linux library is compiled).
  install -m644 "$tree/httplib.h" "$prefix/include/"
}
build_googletest() {
  cmake_build googletest "$tree" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
  cmake_install googletest
}


step="reading the machine's apt sources"
write_sources
step="fetching the source lists"
refresh_lists
step="asking the toolchain's compiler its version"
printf '%s\n' "include(\"$toolchain\")" \
  'execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpfullversion COMMAND_ERROR_IS_FATAL ANY)' \
  >"$deps/build/compiler-version.cmake"
toolchain_version=$(cmake -P "$deps/build/compiler-version.cmake")
declare -A stamp
# The libraries are built side by side, each once those it uses are done:
# much of each build is its configure step, which runs on one core.
declare -A builder
failed=no
wait_for() {
  local package=$1
  [[ -n "${builder[$package]:-}" ]] || return 0
  if ! wait "${builder[$package]}"; then
    local said="$me: $package failed to build" log=$deps/build/$package.log
    [[ -f $log ]] && said+="; its log: $log"
    echo "$said" >&2
    failed=yes
  fi
  builder[$package]=""
}
for package in "${packages[@]}"; do
  step="fetching $package"
  fetch "$package"
  if [[ $fetch_only == yes ]]; then
    echo "$me: $package $version"
    continue
  fi
  recipe=$(declare -f "build_$package" cmake_build cmake_install unpack)
  [[ $recipe == *autotools_build* ]] && recipe+=$(declare -f autotools_build)
  key="$package $version gcc $toolchain_version $(sha256sum <"$toolchain" | cut -c1-16)"
  key+=" $(sha256sum <<<"$recipe" | cut -c1-16)"
  for used in ${uses[$package]:-}; do key+=" [${stamp[$used]}]"; done
  stamp[$package]=$key
  if [[ -f "$deps/stamps/$package" && $(<"$deps/stamps/$package") == "$key" ]]; then
    continue
  fi
  for used in ${uses[$package]:-}; do wait_for "$used"; done
  [[ "$failed" == yes ]] && break
  echo "$me: building $package $version"
  rm -f "$deps/stamps/$package"
  (
    # Each builder names its own failing step.
    reporter=$BASHPID
    step="unpacking $package $version"
    unpack "$package" "$version"
    tree=$deps/src/$package
    step="building $package $version (recipe build_$package)"
    "build_$package"
    echo "$key" >"$deps/stamps/$package"
  ) &
  builder[$package]=$!
done
for package in "${packages[@]}"; do wait_for "$package"; done
[[ "$failed" == no ]] || fail "the Windows libraries are not all built (above)"
[[ $fetch_only == no ]] || exit 0

# What the show links, each before those it uses: the packages from last to
# first. cmake/SystemLibraries.cmake reads it; it is written only when it
# changes, so that the builds that read it are not configured again.
linked=()
for ((i = ${#packages[@]} - 1; i >= 0; i--)); do
  linked+=(${links[${packages[i]}]:-})
done
libraries="# Written by scripts/windows-deps.sh: the static libraries the show links.
set(INTERLUDE_DEPS_LIBRARIES ${linked[*]})"
if [[ ! -f "$prefix/libraries.cmake" || $(<"$prefix/libraries.cmake") != "$libraries" ]]; then
  echo "$libraries" >"$prefix/libraries.cmake"
fi
