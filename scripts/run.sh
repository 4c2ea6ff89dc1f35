#!/usr/bin/env bash
# Installs what is missing, builds, and runs the show from the repository root.
# Builds in build-run/, apart from the tests' build/, so that neither changes
# what the other configured. Its arguments go to the show, which refuses
# those it does not know.
usage="[SHOW OPTIONS...]"
source "$(dirname "$0")/common.sh"
cd "$root"
step="installing what the show needs"
scripts/install-deps.sh run
step="building the show in build-run/"
scripts/configure.sh build-run run
cmake --build build-run --target interlude -j"$(nproc)"
exec ./build-run/interlude "$@"
