#!/usr/bin/env bash
# Runs a command on the current X display with a window manager (openbox): the framework's
# windows need one, as every user's desktop has. Starts none when one already runs.
set -euo pipefail

# The root keeps the property after its window manager is gone: the window it names must
# still be there.
wm_running() {
  local id
  id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1)"
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

# On a loaded machine a new X server may refuse its first connections, and a window manager
# that could not connect is gone for good (under Wine every window's end then waits two
# seconds for it): wait for the display, and start the manager again until it runs.
for _ in $(seq 1 200); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.05
done
wm_pid=""
for _ in 1 2 3; do
  wm_running && break
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 200); do
    wm_running && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
done
wm_running || echo "desktop-session.sh: no window manager runs on $DISPLAY" >&2
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true' EXIT

"$@"
