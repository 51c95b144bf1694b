#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan and runs each: the session-state
# restore and the Studio One archive reader.
# Usage: scripts/fuzz.sh [seconds per target]   (default 300)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-300}"

bash "$root/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVINTARO_BUILD_TESTS=OFF -DVINTARO_BUILD_BENCHMARKS=OFF -DVINTARO_BUILD_FUZZERS=ON \
    -DVINTARO_SANITIZERS=address,undefined
fi
cmake --build "$build" --target vintaro_fuzz_set_state vintaro_fuzz_parse_file

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0

corpus="$build/corpus-set-state"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/corpus/*.xml "$corpus"/
"$build/tests/fuzz/vintaro_fuzz_set_state" "$corpus" -max_total_time="$seconds" -max_len=8192 -timeout=20

corpus="$build/corpus-parse-file"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/corpus/*.song "$corpus"/ 2>/dev/null || true
"$build/tests/fuzz/vintaro_fuzz_parse_file" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=20
