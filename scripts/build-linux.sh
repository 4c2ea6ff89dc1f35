#!/usr/bin/env bash
# Builds the show for Linux and packs it for crews, as scripts/build-windows.sh
# does for Windows: dist/interlude-<version>-linux-x64.tar.gz (interlude,
# trackc, res/, show/, README.txt). Installs what is missing first.
usage=""
source "$(dirname "$0")/common.sh"
[[ $# -eq 0 ]] || refuse
cd "$root"
step="installing what the show needs"
scripts/install-deps.sh run
step="building the show in build-dist/"
scripts/configure.sh build-dist linux-package
cmake --build build-dist --target interlude trackc -j"$(nproc)"
step="packing it"
scripts/pack.sh linux build-dist
