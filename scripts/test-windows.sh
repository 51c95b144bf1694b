#!/usr/bin/env bash
# Cross-builds the Windows x64 build and runs its tests under Wine, in Wine prefixes of their
# own (the tests empty Vintaro's folder in the profile they run in).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"

source "$root/scripts/stage-times.sh"
if [ "${1:-}" != "--on-display" ]; then
  # VINTARO_WINDOWS_BUILT=1: the caller built it (scripts/test.sh and the package checks do).
  if [ "${VINTARO_WINDOWS_BUILT:-0}" != "1" ]; then
    bash "$root/scripts/install-windows-deps.sh" >/dev/null
    stage_done "Windows dependencies"
    bash "$root/scripts/build-windows.sh" "$build"
    stage_done "Windows build"
  fi
  # Wine's Core Audio talks to a sound server: the run's own unless the caller has one.
  if [ -z "${VINTARO_TEST_SINK:-}" ]; then
    sound="$(mktemp -d)"
    trap 'bash "$root/scripts/sound-server.sh" stop "$sound"; rm -rf "$sound"' EXIT
    sound_env="$(bash "$root/scripts/sound-server.sh" start "$sound")"
    eval "$sound_env"
  fi
fi

export WINEPREFIX="${VINTARO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vintaro/wine64-tests}"
# Wine makes a missing prefix but not the folders above it.
mkdir -p "$(dirname "$WINEPREFIX")"
source "$root/scripts/wine-env.sh"
export VINTARO_TEST_PROFILE=1
# Tests run side by side in lanes, each lane a Wine prefix of its own (its own profile, server
# and services); much of a Wine test's time is waiting, so there are more lanes than cores.
lanes="${VINTARO_WINE_LANES:-3}"
export VINTARO_WINE_LANE_BASE="$WINEPREFIX"
lane_prefix() { wine_lane_prefix "$VINTARO_WINE_LANE_BASE" "$1"; }

# One server and one set of Wine's own services per lane, on this display, for the whole run.
# Their output goes nowhere: a service holding a test's output pipe would keep ctest waiting.
start_lane() {
  WINEPREFIX="$(lane_prefix "$1")"
  "$server" -k 2>/dev/null || true
  "$server" -w
  "$server" -p 60 </dev/null >/dev/null 2>&1
  "$loader" wineboot </dev/null >/dev/null 2>&1
  # A crashing program gets Wine's debugger, which on a display waits for a click on its
  # dialog: the test would hang until its timeout. Without the dialog the debugger prints the
  # backtrace into the test's output and the program ends.
  "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  # Wine's windows are left to Wine, not to the window manager, as the system keeps them on
  # Windows. Managed, a menu's shadow windows were placed anew by the manager a moment after
  # they showed, late on a loaded machine; the framework closes an open menu when one of its
  # windows is moved by anyone else, so the menu a test had just opened closed by itself.
  "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
}
stop_lanes() {
  for ((i = 0; i < lanes; i++)); do WINEPREFIX="$(lane_prefix "$i")" "$server" -k 2>/dev/null || true; done
}

run_tests() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot --init
    "$server" -w
  fi
  # The other lanes start as copies of the first prefix: much faster than making each anew.
  for ((i = 1; i < lanes; i++)); do
    lane="$(lane_prefix "$i")"
    [ -f "$lane/system.reg" ] || { rm -rf "$lane"; cp -a "$WINEPREFIX" "$lane"; }
  done
  trap stop_lanes EXIT
  pids=()
  for ((i = 0; i < lanes; i++)); do start_lane "$i" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid"; done

  # VINTARO_GTEST_FILTER runs just those tests in one program, without ctest: the package
  # checks do so, as they may run beside the Windows tests, whose ctest owns the build's test
  # records. A failure is tried once more, as ctest-run.sh does.
  if [ -n "${VINTARO_GTEST_FILTER:-}" ]; then
    cd "$build/tests"
    "$loader" vintaro_tests.exe --gtest_filter="$VINTARO_GTEST_FILTER" && return 0
    echo "test-windows.sh: running $VINTARO_GTEST_FILTER once more" >&2
    "$loader" vintaro_tests.exe --gtest_filter="$VINTARO_GTEST_FILTER" || return
    echo "test-windows.sh: FIRST-TRY FAILURE $VINTARO_GTEST_FILTER (passed on its retry)" >&2
    [ -z "${VINTARO_FIRST_TRY_LOG:-}" ] || echo "$build (Wine): $VINTARO_GTEST_FILTER" >> "$VINTARO_FIRST_TRY_LOG"
    return 0
  fi

  cd "$build"
  spec="$build/wine-lanes.json"
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"wine": ['
    for ((i = 0; i < lanes; i++)); do printf '%s{"id": "%d", "slots": 1}' "$([ "$i" -gt 0 ] && echo ', ')" "$i"; done
    printf ']}]}\n'
  } > "$spec"
  # VINTARO_CTEST_ARGS narrows the run, e.g. "-R EditorTest".
  bash "$root/scripts/ctest-run.sh" --output-on-failure --timeout 600 -j "$lanes" --resource-spec-file "$spec" ${VINTARO_CTEST_ARGS:-}
}

# Wine's user32 needs a display for hotkeys, input and windows; the tests get a private X
# server with a window manager, and a second one for the tests beside the desktop tests.
status=0
if [ "${1:-}" = "--on-display" ]; then
  run_tests || status=$?
elif [ -n "${DISPLAY:-}" ]; then
  bash "$root/scripts/desktop-session.sh" bash "$root/scripts/side-display.sh" bash "${BASH_SOURCE[0]}" --on-display || status=$?
else
  xvfb-run -a -s "-screen 0 2560x1600x24" bash "$root/scripts/desktop-session.sh" bash "$root/scripts/side-display.sh" \
    bash "${BASH_SOURCE[0]}" --on-display || status=$?
fi
[ "${1:-}" = "--on-display" ] || stage_done "Windows tests"
exit $status
