#!/usr/bin/env bash
# Runs a command with a second private X server, without a window manager, named in
# VINTARO_SIDE_DISPLAY: the tests that run side by side put their windows there (a floating
# window, a plug-in's editor), so none of them covers, focuses or takes a click meant for the
# desktop test that has the main display (tests/TestMain.cpp chooses).
set -euo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
number=""
read -r -t 30 number <"$fifo" || true
rm -f "$fifo"
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
if [ -z "$number" ]; then
  echo "side-display.sh: no second X server; the side-by-side tests share the main display" >&2
  "$@"
  exit $?
fi
VINTARO_SIDE_DISPLAY=":$number" "$@"
