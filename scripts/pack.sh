#!/usr/bin/env bash
# Packs a built show for crews: the two programs, res/, show/ and README.txt.
#   scripts/pack.sh windows BUILD   ->  dist/interlude-<version>-windows-x64.zip
#   scripts/pack.sh linux BUILD     ->  dist/interlude-<version>-linux-x64.tar.gz
usage="windows|linux BUILD"
source "$(dirname "$0")/common.sh"
[[ $# -eq 2 ]] || refuse
system=$1
build=$(realpath -m "$2")
case "$system" in
  windows) exe=.exe ;;
  linux) exe= ;;
  *) refuse ;;
esac
cd "$root"
version=$(head -n1 VERSION)
name=interlude-$version-$system-x64

stage=$build/pack/$name
rm -rf "$build/pack"
mkdir -p "$stage" dist
cp "$build/interlude$exe" "$build/tools/trackc/trackc$exe" "$stage/"
cp -r res show "$stage/"
# The crew's README: the lines between "#<system>" and the next marker are
# this system's; Windows gets its line ends.
awk -v wanted="$system" -v version="$version" '
  BEGIN { keep = 1 }
  /^#(windows|linux|end)$/ { keep = ($0 == "#" wanted || $0 == "#end"); next }
  keep { gsub(/@VERSION@/, version); print }
' scripts/dist/README.txt >"$stage/README.txt"
[[ "$system" == windows ]] && sed -i 's/$/\r/' "$stage/README.txt"

out=$PWD/dist/$name
if [[ "$system" == windows ]]; then
  rm -f "$out.zip"
  (cd "$build/pack" && zip -qr -X "$out.zip" "$name")
  echo "pack: dist/$name.zip"
else
  tar -C "$build/pack" --sort=name --owner=0 --group=0 -czf "$out.tar.gz" "$name"
  echo "pack: dist/$name.tar.gz"
fi
