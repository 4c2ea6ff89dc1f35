#!/usr/bin/env bash
# Configures a build folder for one of the project's builds, with every
# option stated, so that whatever configured the folder before changes
# nothing. The other scripts configure through this alone.
#
#   scripts/configure.sh BUILD test             the tests (scripts/test.sh)
#   scripts/configure.sh BUILD sanitize         the tests with AddressSanitizer,
#                                               UndefinedBehaviorSanitizer, leaks
#   scripts/configure.sh BUILD tsan             the tests with ThreadSanitizer
#   scripts/configure.sh BUILD fuzz             the libFuzzer targets, with clang
#   scripts/configure.sh BUILD run              the show to watch here (scripts/run.sh)
#   scripts/configure.sh BUILD linux-package    the show for crews (scripts/build-linux.sh)
#   scripts/configure.sh BUILD windows          the show cross-built for Windows, and
#   scripts/configure.sh BUILD windows-tests    its tests (scripts/build-windows.sh),
#                                               linking the libraries of build-windows/deps/
usage="BUILD test|sanitize|tsan|fuzz|run|linux-package|windows|windows-tests"
source "$(dirname "$0")/common.sh"

[[ $# -eq 2 ]] || refuse
build=$(realpath -m "$1")
preset=$2
cd "$root"

# The tests' build, unless a preset says otherwise. The release builds
# (the show here, the crews' packages) are all -O2, as the tests: GCC 12 at
# -O3 warns falsely about std::string copies (-Wrestrict), and the stills of
# every build are compared.
type=RelWithDebInfo
flags="-O2 -g -DNDEBUG"
werror=ON tests=ON fuzz=OFF sanitize=OFF tsan=OFF
compilers=(-DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++)
cross=()
case "$preset" in
  test) ;;
  sanitize) sanitize=ON ;;
  tsan) tsan=ON ;;
  # Clang's warnings are not the ones CI holds the code to.
  fuzz) fuzz=ON tests=OFF werror=OFF compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  # A newer compiler's new warning must not keep anyone from watching.
  run) type=Release flags="-O2 -DNDEBUG" tests=OFF werror=OFF ;;
  linux-package) type=Release flags="-O2 -DNDEBUG" tests=OFF ;;
  windows | windows-tests)
    type=Release flags="-O2 -DNDEBUG"
    [[ $preset == windows ]] && tests=OFF
    # The toolchain file names the compilers.
    compilers=()
    cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain"
      -DINTERLUDE_DEPS_PREFIX="$windows_deps/prefix")
    ;;
  *) refuse ;;
esac

step="configuring $build ($preset)"
upper=${type^^}
cmake -S . -B "$build" "${cross[@]}" "${compilers[@]}" -DCMAKE_BUILD_TYPE="$type" \
  -DCMAKE_C_FLAGS_"$upper"="$flags" -DCMAKE_CXX_FLAGS_"$upper"="$flags" \
  -DINTERLUDE_WERROR="$werror" -DINTERLUDE_TESTS="$tests" -DINTERLUDE_FUZZ="$fuzz" \
  -DINTERLUDE_SANITIZE="$sanitize" -DINTERLUDE_TSAN="$tsan" >/dev/null
