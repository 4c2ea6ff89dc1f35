#!/usr/bin/env bash
# Builds the show for Linux and packs it for crews, as scripts/build-windows.sh
# does for Windows: dist/interlude-<version>-linux-x64.tar.gz (interlude,
# trackc, res/, show/, README.txt). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build-dist -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DINTERLUDE_WERROR=ON -DINTERLUDE_TESTS=OFF \
  -DINTERLUDE_FUZZ=OFF -DINTERLUDE_SANITIZE=OFF >/dev/null
cmake --build build-dist --target interlude trackc -j"$(nproc)"
scripts/pack.sh linux build-dist
