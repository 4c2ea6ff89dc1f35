#!/usr/bin/env bash
# Installs what is missing, builds, and runs the show from the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DINTERLUDE_TESTS=OFF >/dev/null
cmake --build build --target interlude -j"$(nproc)"
exec ./build/interlude
