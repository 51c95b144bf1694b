#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: the emulator the cross build gives ctest.
# Usage: wine-lane-run.sh <wine loader> <program> [arguments...]
# When ctest hands the test a Wine lane (scripts/test-windows.sh runs tests side by side, each
# in a Wine prefix of its own), the program runs in that lane's prefix.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
loader="$1"
shift
lane="${CTEST_RESOURCE_GROUP_0_WINE:-}"
if [ -n "$lane" ] && [ -n "${VINTARO_WINE_LANE_BASE:-}" ]; then
  id="${lane#id:}"
  id="${id%%,*}"
  case "$id" in
    *[!0-9]*|'') echo "wine-lane-run.sh: a lane that is not a number: $lane" >&2; exit 2 ;;
  esac
  WINEPREFIX="$(wine_lane_prefix "$VINTARO_WINE_LANE_BASE" "$id")"
  export WINEPREFIX
fi
# A test that does not drive the desktop puts its windows on the side display (scripts/side-
# display.sh), where none covers, focuses or takes a click meant for the desktop test running in
# another lane. Wine's X11 driver reads DISPLAY as the program starts, so it is chosen here.
if [ -n "${VINTARO_SIDE_DISPLAY:-}" ] && [ -z "${VINTARO_DESKTOP_TEST:-}" ]; then
  export DISPLAY="$VINTARO_SIDE_DISPLAY"
fi
exec "$loader" "$@"
