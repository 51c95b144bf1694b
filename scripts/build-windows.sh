#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-in, worker and tests with mingw-w64 into ./build-windows.
# Usage: scripts/build-windows.sh [build-dir] [targets...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
shift || true

VINTARO_WINDOWS_PREFIX="$(bash "$root/scripts/install-windows-deps.sh")"
export VINTARO_WINDOWS_PREFIX
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"

# Cross-compiling, find_package does not look in the build machine's folders by itself.
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -1)")"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DJUCE_DIR="$juce_dir" -DVINTARO_BUILD_BENCHMARKS=OFF
fi

source "$root/scripts/cmake-build.sh"
cmake_build "$build" "$@"
