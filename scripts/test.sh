#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs all tests: the Linux build,
# tests and packages, the Windows x64 build, its tests under Wine and its packages
# (VINTARO_SKIP_WINDOWS=1 leaves Windows out).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

# Each stage's wall and processor time, printed at the end (the Windows script adds its own).
export VINTARO_STAGE_LOG="${VINTARO_STAGE_LOG:-$(mktemp)}"
: > "$VINTARO_STAGE_LOG"
export VINTARO_STAGE_START="$(date +%s.%N)"
# The tests that passed only on their retry (scripts/ctest-run.sh), named at the end.
export VINTARO_FIRST_TRY_LOG="${VINTARO_FIRST_TRY_LOG:-$(mktemp)}"
: > "$VINTARO_FIRST_TRY_LOG"
source "$root/scripts/stage-times.sh"

bash "$root/scripts/install-deps.sh"
stage_done "set-up"

# The Windows dependencies (cross-built once, then cached) beside the Linux build: fetching
# their sources is mostly waiting for the archive.
windows_deps() {
  stage_skip
  bash "$root/scripts/install-windows-deps.sh" >/dev/null
  stage_done "Windows dependencies"
}
if [ "${VINTARO_SKIP_WINDOWS:-0}" != "1" ]; then
  windows_deps_log="$(mktemp)"
  windows_deps > "$windows_deps_log" 2>&1 &
  windows_deps_pid=$!
fi
# What the tests and the packages use, and the Standalone the set-up command starts; the
# benchmarks and their pass-through plug-in (one more copy of the framework's modules, about a
# sixth of a cold build) are built by scripts/build.sh without targets.
bash "$root/scripts/build.sh" "$build" vintaro_tests Vintaro_All vintaro-cli VintaroScanner
stage_done "Linux build"

# The Linux tests and the whole Windows run (dependencies, build, tests) go side by side:
# half of a test's time is waiting (for a window, a worker, a sound server, Wine), which the
# other's work fills. Each has its own X server, window manager and sound server. The Linux
# tests write to a log of their own, shown when they end, so the two outputs do not mix.
linux_tests() {
  stage_skip
  local sound sound_env rc=0
  sound="$(mktemp -d)"
  sound_env="$(bash "$root/scripts/sound-server.sh" start "$sound")"
  eval "$sound_env"
  (
    cd "$build"
    # Tests that need a display get a private X server with a window manager; the screen is
    # large enough for the editor at twice its size. The tests beside them get one of their own.
    if [ -z "${DISPLAY:-}" ]; then
      xvfb-run -a -s "-screen 0 2560x1600x24" bash "$root/scripts/desktop-session.sh" \
        bash "$root/scripts/side-display.sh" bash "$root/scripts/ctest-run.sh" "$@"
    else
      bash "$root/scripts/desktop-session.sh" bash "$root/scripts/side-display.sh" bash "$root/scripts/ctest-run.sh" "$@"
    fi
  ) || rc=$?
  bash "$root/scripts/sound-server.sh" stop "$sound"
  rm -rf "$sound"
  stage_done "${LINUX_STAGE:-Linux tests}"
  return $rc
}
linux_args=(--output-on-failure --timeout 600 -j 2)

# What users install of one platform: packed, unpacked elsewhere and used from there. The Wine
# runs inside the Windows package checks are part of this stage, not entries of their own.
# They run beside the tests at a lower priority: compressing and installing can wait a moment,
# the tests' timing cannot.
packages() {
  stage_skip
  local rc=0
  { VINTARO_STAGE_LOG= nice -n 10 bash "$root/scripts/package.sh" "$1" \
      && VINTARO_STAGE_LOG= nice -n 10 bash "$root/scripts/test-package.sh" "$1"; } || rc=$?
  stage_done "$2"
  return $rc
}

status=0
failed_stages=()
if [ "${VINTARO_SKIP_WINDOWS:-0}" = "1" ]; then
  linux_tests "${linux_args[@]}" || { status=$?; failed_stages+=("Linux tests"); }
  packages linux "Linux packages" || { status=$?; failed_stages+=("Linux packages"); }
else
  # A Linux test that fails beside the Windows run is tried again once that run is over: the
  # recorder's and the real-time tests are judged on a machine that is not also compiling.
  # The Linux packages follow the Linux tests, still beside the Windows run.
  linux_log="$(mktemp)"
  linux_packages_status="$(mktemp)"
  # Made when the Linux side has ended: the Windows tests that failed wait for it before they
  # are tried again, so that they too are judged on a quiet machine.
  linux_side_done="$(mktemp -u)"
  linux_side() {
    local tests=0 packed=0
    VINTARO_DEFER_RERUN=1 linux_tests "${linux_args[@]}" || tests=$?
    packages linux "Linux packages" || packed=$?
    echo "$packed" > "$linux_packages_status"
    touch "$linux_side_done"
    return $tests
  }
  linux_side > "$linux_log" 2>&1 &
  linux_pid=$!
  windows_status=0
  windows_built=0
  windows_packages_log="$(mktemp)"
  windows_packages_pid=
  if wait "$windows_deps_pid"; then
    stage_skip
    if bash "$root/scripts/build-windows.sh" "$root/build-windows"; then
      windows_built=1
    else
      windows_status=1
    fi
    stage_done "Windows build"
  else
    windows_status=1
    cat "$windows_deps_log" >&2
    echo "test.sh: the Windows dependencies could not be installed" >&2
  fi
  rm -f "$windows_deps_log"
  # The Windows packages are made and checked beside the Windows tests, at a lower priority:
  # compressing and the checks' installs mostly wait for the disk and for Wine.
  if [ $windows_built -eq 1 ]; then
    packages windows "Windows packages" > "$windows_packages_log" 2>&1 &
    windows_packages_pid=$!
    VINTARO_WINDOWS_BUILT=1 VINTARO_RERUN_AFTER="$linux_side_done" bash "$root/scripts/test-windows.sh" || windows_status=$?
  fi
  linux_status=0
  wait "$linux_pid" || linux_status=$?
  echo "==== Linux tests and packages (run beside the Windows run) ===="
  cat "$linux_log"
  rm -f "$linux_log"
  [ "$(cat "$linux_packages_status")" = "0" ] || { status=1; failed_stages+=("Linux packages"); }
  rm -f "$linux_packages_status" "$linux_side_done"
  if [ $linux_status -eq 100 ]; then
    linux_status=0
    LINUX_STAGE="Linux tests failed, alone" linux_tests --rerun || linux_status=$?
  fi
  if [ -n "$windows_packages_pid" ]; then
    windows_packages_status=0
    wait "$windows_packages_pid" || windows_packages_status=$?
    echo "==== Windows packages ===="
    cat "$windows_packages_log"
    [ $windows_packages_status -eq 0 ] || { status=$windows_packages_status; failed_stages+=("Windows packages"); }
  fi
  rm -f "$windows_packages_log"
  [ $linux_status -eq 0 ] || { status=$linux_status; failed_stages+=("Linux tests"); }
  [ $windows_status -eq 0 ] || { status=$windows_status; failed_stages+=("Windows build and tests"); }
fi

stage_report

# The last lines of a long log say what failed. Every test is to pass on its first try: one
# that needed its retry is named as missing that, though it does not fail the run.
if [ -s "$VINTARO_FIRST_TRY_LOG" ]; then
  echo "test.sh: the first-try goal was missed: these tests passed only on their retry:" >&2
  sed 's/^/  FIRST-TRY FAILURE /' "$VINTARO_FIRST_TRY_LOG" >&2
fi
for stage in "${failed_stages[@]}"; do
  echo "test.sh: FAILED: $stage (its ctest summary is above)" >&2
done
exit $status
