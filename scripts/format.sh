#!/usr/bin/env bash
# Formats the C and C++ sources by .clang-format, or with --check only says
# which files differ from it (exit 1 when any does).
#
#   scripts/format.sh           rewrite every file in place
#   scripts/format.sh --check   list the files that differ; change nothing
usage="[--check]"
source "$(dirname "$0")/common.sh"

check=false
[[ $# -le 1 ]] || refuse
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) refuse ;;
esac
cd "$root"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if ! $check; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format for every file; it names each file that differs.
mapfile -t differ < <(clang-format --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [[ ${#differ[@]} -gt 0 ]]; then
  fail "these files differ from .clang-format (run scripts/format.sh):$(printf '\n  %s' "${differ[@]}")"
fi
