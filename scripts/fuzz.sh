#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan and runs each: the session-state
# restore, the Studio One archive reader, the strict XML parser on its own, the
# command-line program's reading of state files, the recorder's settings and repair, what
# the host reads from a sandbox process, and chain preset files.
# Usage: scripts/fuzz.sh [seconds per target]   (default 300)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-300}"

bash "$root/scripts/install-deps.sh"
if ! command -v clang++ >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends clang
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVINTARO_BUILD_TESTS=OFF -DVINTARO_BUILD_BENCHMARKS=OFF -DVINTARO_BUILD_FUZZERS=ON \
    -DVINTARO_SANITIZERS=address,undefined
fi
cmake --build "$build" --target vintaro_fuzz_set_state vintaro_fuzz_parse_file vintaro_fuzz_strict_xml vintaro_fuzz_state_file \
  vintaro_fuzz_recorder_files vintaro_fuzz_sandbox_answers vintaro_fuzz_chain_preset

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0

# Runs one target on its own copy of the seeds; a finding fails the script once every target
# has run. The longest inputs must reach past the XML nesting cap (256 levels, a few KiB of
# markup) with room to spare.
status=0
run() {
  local target="$1" pattern="$2" max_len="$3"
  local corpus="$build/corpus-${target#vintaro_fuzz_}"
  mkdir -p "$corpus"
  cp "$root"/tests/fuzz/corpus/$pattern "$corpus"/
  "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 \
    -artifact_prefix="$build/crash-${target#vintaro_fuzz_}-" || status=1
}

run vintaro_fuzz_set_state 'state-*' 262144
run vintaro_fuzz_parse_file '*.song' 1048576
run vintaro_fuzz_strict_xml '*.xml' 262144
run vintaro_fuzz_state_file '*' 262144
run vintaro_fuzz_recorder_files 'recorder-*' 65536
run vintaro_fuzz_sandbox_answers 'sandbox-*' 65536
run vintaro_fuzz_chain_preset 'preset-*' 262144
exit $status
