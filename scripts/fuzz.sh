#!/usr/bin/env bash
# Builds the fuzz targets with clang, ASan and UBSan, and fuzzes the session-state restore.
# Usage: scripts/fuzz.sh [seconds]   (default 300)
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
cmake --build "$build" --target vintaro_fuzz_set_state

corpus="$build/corpus-set-state"
mkdir -p "$corpus"
cp "$root"/tests/fuzz/corpus/* "$corpus"/
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=0
"$build/tests/fuzz/vintaro_fuzz_set_state" "$corpus" -max_total_time="$seconds" -max_len=8192 -timeout=20
