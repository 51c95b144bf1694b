#!/usr/bin/env bash
# Starts a private PulseAudio server for a test run, with one 48 kHz stereo null sink
# ("vintaro_test") as its only output, and prints the environment that points at it.
# Usage: env="$(bash scripts/sound-server.sh start <folder>)" && eval "$env"
#        bash scripts/sound-server.sh stop <folder>
set -euo pipefail
action="$1"
folder="$2"

case "$action" in
  start)
    mkdir -p "$folder"
    chmod 700 "$folder"
    # Its own runtime, state and configuration folders: nothing of a desktop session is touched.
    # The socket needs no cookie (the test processes have homes of their own) and lies in a
    # folder only this user can enter.
    HOME="$folder" PULSE_RUNTIME_PATH="$folder" PULSE_STATE_PATH="$folder" XDG_CONFIG_HOME="$folder" \
      pulseaudio --daemonize=yes -n --exit-idle-time=-1 --use-pid-file=yes \
        -L "module-null-sink sink_name=vintaro_test rate=48000 channels=2" \
        -L "module-native-protocol-unix socket=$folder/native auth-anonymous=1" \
        --log-target="file:$folder/log" >&2
    for _ in $(seq 50); do [ -S "$folder/native" ] && break; sleep 0.1; done
    if [ ! -S "$folder/native" ]; then
      echo "the test sound server did not start:" >&2
      cat "$folder/log" >&2 2>/dev/null || true
      exit 1
    fi
    echo "export PULSE_SERVER=unix:$folder/native VINTARO_TEST_SINK=vintaro_test"
    ;;
  stop)
    HOME="$folder" PULSE_RUNTIME_PATH="$folder" pulseaudio --kill 2>/dev/null || true
    ;;
esac
