# Sourced: times the stages of a run. stage_done NAME writes the wall time and the processor
# time (user + system of the finished child processes) since the previous mark to
# $VINTARO_STAGE_LOG, when set; stage_report prints the log as a table.
# Sets _stage_cpu_now. `times` must run in this shell (not a command substitution's), so its
# output goes through a file.
_stage_read_cpu() {
  local file
  file="$(mktemp)"
  times > "$file"
  # The second line: the finished children's user and system time, as "XmY.YYYs".
  _stage_cpu_now="$(sed -n 2p "$file" | awk '{ s = 0; for (i = 1; i <= NF; i++) { split ($i, p, "m"); s += p[1] * 60 + p[2] } printf "%.1f", s }')"
  rm -f "$file"
}
_stage_wall() { date +%s.%N; }
_stage_mark_wall="$(_stage_wall)"
_stage_read_cpu
_stage_mark_cpu="$_stage_cpu_now"

stage_done() {
  local wall cpu
  wall="$(_stage_wall)"
  _stage_read_cpu
  cpu="$_stage_cpu_now"
  if [ -n "${VINTARO_STAGE_LOG:-}" ]; then
    awk -v n="$1" -v w0="$_stage_mark_wall" -v w1="$wall" -v c0="$_stage_mark_cpu" -v c1="$cpu" \
      'BEGIN { printf "%s\t%.0f\t%.0f\n", n, w1 - w0, c1 - c0 }' >> "$VINTARO_STAGE_LOG"
  fi
  _stage_mark_wall="$wall"
  _stage_mark_cpu="$cpu"
}

# A new mark without an entry, after a stage that timed itself.
stage_skip() {
  _stage_mark_wall="$(_stage_wall)"
  _stage_read_cpu
  _stage_mark_cpu="$_stage_cpu_now"
}

stage_report() {
  [ -s "${VINTARO_STAGE_LOG:-}" ] || return 0
  echo "==== stage times (wall s, processor s) ===="
  awk -F '\t' '{ printf "  %-22s %6d %6d\n", $1, $2, $3; c += $3 } END { printf "  %-22s %6s %6d\n", "processor in all", "", c }' "$VINTARO_STAGE_LOG"
  # Stages that run side by side overlap: the run's length is the clock's, not their sum.
  if [ -n "${VINTARO_STAGE_START:-}" ]; then
    awk -v s="$VINTARO_STAGE_START" -v e="$(_stage_wall)" 'BEGIN { printf "  %-22s %6.0f\n", "wall clock of the run", e - s }'
  fi
}
