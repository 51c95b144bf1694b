#!/usr/bin/env bash
# Configures and builds Vintaro (plug-in, Standalone, tests, fixture plug-ins, benchmarks).
# Usage: scripts/build.sh [build-dir] [targets...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

# ccache's other settings come with the compiler launcher (CMakeLists.txt).
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi

source "$root/scripts/cmake-build.sh"
cmake_build "$build" "$@"
