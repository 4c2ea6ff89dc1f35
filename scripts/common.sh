# Sourced by the scripts here, not run on its own: their shell options,
# their messages, and the paths every build shares.
#
# A script sets `usage` (the arguments it takes) before it sources this and
# `step` (what it is doing, "building the tests in build/") as it goes. A
# command that fails then ends it with one line naming the step and the
# command; `refuse` ends it with the usage and code 2, `fail` with a
# message of its own and code 1.
set -Eeuo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
me=${0##*/}
step=""

# The cross-build for Windows: its toolchain file, and where the libraries
# it links are built (scripts/windows-deps.sh).
windows_toolchain=$root/cmake/mingw-w64-x86_64.cmake
windows_deps=$root/build-windows/deps

refuse() {
  echo "usage: scripts/$me${usage:+ $usage}" >&2
  exit 2
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

# The shell that reports a failure: the script's own, not its subshells,
# whose failure it then reports as its command's. A subshell that should
# name its own steps sets reporter=$BASHPID.
reporter=$BASHPID
report_failure() {
  [[ $BASHPID == "$reporter" ]] || return 0
  echo "$me: ${step:+$step }failed (exit $1): $2" >&2
}
trap 'report_failure $? "$BASH_COMMAND"' ERR
