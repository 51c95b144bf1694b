# Sourced: cmake_build <build dir> [targets...] builds the targets (all without any), and once
# more when the compiler itself crashed: GCC now and then fails to save a precompiled header,
# depending on where the system placed its memory that time. A real error fails again.
cmake_build() {
  local build="$1" log status
  shift
  local args=(--build "$build")
  [ $# -eq 0 ] || args+=(--target "$@")
  log="$(mktemp)"
  # The status goes through a file: the caller may stop at a failing pipeline (set -e).
  { status=0; cmake "${args[@]}" 2>&1 || status=$?; echo "$status" > "$log.status"; } | tee "$log"
  status="$(cat "$log.status")"
  if [ "$status" -ne 0 ] && grep -q "internal compiler error" "$log"; then
    echo "cmake-build.sh: the compiler crashed; building once more" >&2
    status=0
    cmake "${args[@]}" || status=$?
  fi
  rm -f "$log" "$log.status"
  return "$status"
}
