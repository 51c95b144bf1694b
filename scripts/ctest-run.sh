#!/usr/bin/env bash
# Runs ctest in the current build folder with the given arguments. Tests that fail are run once
# more on their own: the desktop tests drive a real window manager and input on a loaded
# machine, and a test that passes alone is reported as unsteady rather than failed. Every test
# that failed, steady or not, is listed at the end so the tail of a CI log says what went wrong.
# With VINTARO_DEFER_RERUN=1 it leaves the failed tests for a later "ctest-run.sh --rerun" (when
# the machine is quieter) and exits with 100.
set -uo pipefail
if [ "${1:-}" = "--rerun" ]; then
  status=1
else
  # Tests start in the order of their declared cost (the desktop tests first), not in that of
  # the times ctest measured last: one at a time, the desktop tests are short each but long
  # together.
  rm -f Testing/Temporary/CTestCostData.txt
  ctest "$@"
  status=$?
  [ $status -eq 0 ] && exit 0
  [ "${VINTARO_DEFER_RERUN:-0}" = "1" ] && [ -s Testing/Temporary/LastTestsFailed.log ] && exit 100
fi

failed_list="Testing/Temporary/LastTestsFailed.log"
if [ ! -s "$failed_list" ]; then
  echo "ctest-run.sh: ctest failed ($status) before any test failed" >&2
  exit $status
fi
first_failures="$(cut -d: -f2- "$failed_list")"
echo "ctest-run.sh: running the failed tests once more, alone:" >&2
echo "$first_failures" | sed 's/^/  /' >&2
ctest --rerun-failed --output-on-failure --timeout 600 -j 1
rerun=$?
echo "==== ctest summary ($(pwd)) ====" >&2
if [ $rerun -eq 0 ]; then
  echo "passed when run alone (unsteady under load, look into them):" >&2
  echo "$first_failures" | sed 's/^/  UNSTEADY /' >&2
  exit 0
fi
echo "failed again:" >&2
cut -d: -f2- "$failed_list" | sed 's/^/  FAILED /' >&2
exit $rerun
