#!/usr/bin/env bash
# The Windows build's interlude.exe under Wine, standing where the Linux
# end-to-end tests expect the show (INTERLUDE_SHOW_UNDER_TEST): scripts/test.sh
# runs some of them so against the Windows build.
usage="[SHOW OPTIONS...]"
source "$(dirname "$(realpath "$0")")/common.sh"
build=$root/build-windows/tests
# One show at a time: Wine's desktop process of the run before belongs to
# that run's display, which may be gone (a test's own Xvfb); a new one
# starts with the next run once the last has ended.
WINEPREFIX=$build/wine wineserver -w 2>/dev/null || true
exec "$root/scripts/wine-run.sh" "$build/wine" "$build/interlude.exe" "$@"
