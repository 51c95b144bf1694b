#!/usr/bin/env bash
# Installs the Windows x64 cross toolchain (mingw-w64, posix threads) and Wine, and cross-builds
# the image codecs Debian's JUCE expects from the system (only zlib has a mingw package).
# The codecs go to a cache outside the tree, rebuilt only when their Debian version changes.
# Prints nothing on stdout but the prefix the codecs are in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev libz-mingw-w64-dev
  lld wine wine64 dpkg-dev cmake ninja-build ccache
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q >&2
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# The codec sources come from the same archive as the binaries: add source entries beside the
# machine's own binary entries when it has none.
enable_sources() {
  if grep -rqsE '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  local added=1
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -qE '^Types:.*\bdeb\b' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" | $SUDO tee "/etc/apt/sources.list.d/vintaro-src-$(basename "$f")" >/dev/null
    added=0
  done
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/vintaro-src.list >/dev/null
    added=0
  fi
  return $added
}

# A mirror may list a source version whose files it no longer has: take the newest one it has.
fetch_source() {
  local versions v
  versions="$(apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -rV)"
  for v in $versions; do
    if apt-get source -q "$1=$v" >&2; then return 0; fi
  done
  echo "no source of $1 could be fetched" >&2
  return 1
}

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || apt-cache policy "$1" | awk '/Candidate:/ {print $2}'; }

cache="${VINTARO_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/vintaro/mingw-deps}"
stamp="png=$(version_of libpng-dev) jpeg=$(version_of libjpeg62-turbo-dev) script=$(sha1sum "${BASH_SOURCE[0]}" | cut -c1-12)"
prefix="$cache/prefix"

if [ "$(cat "$cache/stamp" 2>/dev/null)" != "$stamp" ]; then
  if enable_sources; then $SUDO apt-get update -q >&2; fi
  rm -rf "$cache"
  mkdir -p "$cache/src" "$prefix"
  (cd "$cache/src" && fetch_source libpng1.6 && fetch_source libjpeg-turbo)

  toolchain="$root/cmake/mingw-w64-x86_64.cmake"
  common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
          -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_COMPILER_LAUNCHER=ccache)

  jpeg_src="$(find "$cache/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
  # The framework includes jpeglib inside a namespace after <windows.h> and names
  # jpeglibNamespace::boolean, so the typedef must be made there too, not skipped because
  # rpcndr.h has a global one. Both are unsigned char, the type the library is built with.
  sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* unsigned char, as in rpcndr.h; declared in every scope that includes this */|' \
      "$jpeg_src/win/jconfig.h.in"
  cmake -S "$jpeg_src" -B "$cache/build-jpeg" "${common[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF >&2
  cmake --build "$cache/build-jpeg" --target install >&2
  # The framework includes jpeglib with JPEG_INTERNALS, which needs the internal header too
  # (Debian's libjpeg-dev installs it as well).
  cp "$jpeg_src/jpegint.h" "$prefix/include/"

  png_src="$(find "$cache/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
  cmake -S "$png_src" -B "$cache/build-png" "${common[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >&2
  cmake --build "$cache/build-png" --target install >&2

  echo "$stamp" > "$cache/stamp"
fi

echo "$prefix"
