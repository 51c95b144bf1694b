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

wm_pid=""
if ! wm_running; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    wm_running && break
    sleep 0.05
  done
fi
trap '[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true' EXIT

"$@"
