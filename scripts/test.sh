#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs all tests: the Linux build,
# then the Windows x64 build under Wine (VINTARO_SKIP_WINDOWS=1 leaves the latter out).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

# Each stage's wall and processor time, printed at the end (the Windows script adds its own).
export VINTARO_STAGE_LOG="${VINTARO_STAGE_LOG:-$(mktemp)}"
: > "$VINTARO_STAGE_LOG"
source "$root/scripts/stage-times.sh"

bash "$root/scripts/install-deps.sh"
stage_done "set-up"
# What the tests and the packages use, and the Standalone the set-up command starts; the
# benchmarks and their pass-through plug-in (one more copy of the framework's modules, about a
# sixth of a cold build) are built by scripts/build.sh without targets.
bash "$root/scripts/build.sh" "$build" vintaro_tests Vintaro_All vintaro-cli VintaroScanner
stage_done "Linux build"

# A sound server of the run's own, for the system-sound capture tests of both builds.
sound="$(mktemp -d)"
trap 'bash "$root/scripts/sound-server.sh" stop "$sound"; rm -rf "$sound"' EXIT
sound_env="$(bash "$root/scripts/sound-server.sh" start "$sound")"
eval "$sound_env"

status=0
failed_stages=()
(
  cd "$build"
  # Tests that need a display get a private X server with a window manager; the screen is
  # large enough for the editor at twice its size.
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 2560x1600x24" bash "$root/scripts/desktop-session.sh" bash "$root/scripts/ctest-run.sh" --output-on-failure --timeout 600 -j 2
  else
    bash "$root/scripts/desktop-session.sh" bash "$root/scripts/ctest-run.sh" --output-on-failure --timeout 600 -j 2
  fi
) || { status=$?; failed_stages+=("Linux tests"); }
stage_done "Linux tests"

if [ "${VINTARO_SKIP_WINDOWS:-0}" != "1" ]; then
  bash "$root/scripts/test-windows.sh" || { status=$?; failed_stages+=("Windows tests"); }
  stage_skip # its dependencies, build and tests are timed inside
fi

# What users install: packed, unpacked elsewhere and used from there.
# The Windows runs inside the package tests are part of this stage, not entries of their own.
VINTARO_STAGE_LOG= bash "$root/scripts/package.sh" && VINTARO_STAGE_LOG= bash "$root/scripts/test-package.sh" \
  || { status=$?; failed_stages+=("packages"); }
stage_done "packages"

stage_report

# The last lines of a long log say what failed.
for stage in "${failed_stages[@]}"; do
  echo "test.sh: FAILED: $stage (its ctest summary is above)" >&2
done
exit $status
