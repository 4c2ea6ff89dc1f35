#!/usr/bin/env bash
# Installs what is missing, builds, and runs the show from the repository root.
# Builds in build-run/, apart from the tests' build/, so that neither changes
# what the other configured.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DINTERLUDE_TESTS=OFF >/dev/null
cmake --build build-run --target interlude -j"$(nproc)"
exec ./build-run/interlude "$@"
