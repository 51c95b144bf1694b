#!/usr/bin/env bash
# Runs ctest in the current build folder with the given arguments. Tests that fail are run once
# more on their own: the desktop tests drive a real window manager and input on a loaded
# machine, and a test that passes alone is reported as a first-try failure (the run passes,
# the summary and VINTARO_FIRST_TRY_LOG name it) rather than failed. Every test
# that failed, steady or not, is listed at the end so the tail of a CI log says what went wrong.
# With VINTARO_DEFER_RERUN=1 it leaves the failed tests for a later "ctest-run.sh --rerun" (when
# the machine is quieter) and exits with 100; with VINTARO_RERUN_AFTER=<file> it waits for that
# file before trying them again.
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
# A ctest test that runs a whole suite (the Windows tests do) runs again with just the tests
# that failed in it; one whose program ended without naming any (a crash, a time-out) runs
# whole. The list goes to the suite discovery (cmake/AddSuiteTests.cmake).
rerun_filters="$(pwd)/Testing/Temporary/RerunFilters.txt"
tr -d '\r' < Testing/Temporary/LastTest.log | awk '
  /^[0-9]+\/[0-9]+ Test: / { sub (/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
  /^\[  FAILED  \] [A-Za-z0-9_]+\.[A-Za-z0-9_]+ \(/ {
    if (test != "" && !seen[test, $4]++) failed[test] = failed[test] $4 ":" }
  /^\[==========\] [0-9]+ tests? from .* ran\./ { ended[test] = 1 }
  END { for (t in failed) if (ended[t]) print t, substr (failed[t], 1, length (failed[t]) - 1) }' > "$rerun_filters"
first_failures="$(cut -d: -f2- "$failed_list" | while read -r test; do
  echo "$test$(awk -v t="$test" '$1 == t && $2 != t { print " (" $2 ")" }' "$rerun_filters")"; done)"
echo "ctest-run.sh: running the failed tests once more, alone:" >&2
echo "$first_failures" | sed 's/^/  /' >&2
# VINTARO_RERUN_AFTER names a file another run makes when it ends (scripts/test.sh): the
# retry waits for it, up to half an hour.
if [ -n "${VINTARO_RERUN_AFTER:-}" ] && [ ! -e "$VINTARO_RERUN_AFTER" ]; then
  echo "ctest-run.sh: waiting for the run beside this one to end first" >&2
  for _ in $(seq 1 1800); do [ -e "$VINTARO_RERUN_AFTER" ] && break; sleep 1; done
fi
VINTARO_RERUN_FILTERS="$rerun_filters" ctest --rerun-failed --output-on-failure --timeout 600 -j 1
rerun=$?
echo "==== ctest summary ($(pwd)) ====" >&2
if [ $rerun -eq 0 ]; then
  # Every test is to pass on its first try, on a loaded machine too: one that needed its retry
  # missed that, though the run passes. VINTARO_FIRST_TRY_LOG collects them for the run's end.
  echo "failed their first try, passed when run alone (unsteady under load, look into them):" >&2
  echo "$first_failures" | sed 's/^/  FIRST-TRY FAILURE /' >&2
  [ -z "${VINTARO_FIRST_TRY_LOG:-}" ] || echo "$first_failures" | sed "s|^|$(pwd): |" >> "$VINTARO_FIRST_TRY_LOG"
  exit 0
fi
echo "failed again:" >&2
cut -d: -f2- "$failed_list" | sed 's/^/  FAILED /' >&2
exit $rerun
