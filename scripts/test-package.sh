#!/usr/bin/env bash
# Unpacks each package from dist/ into a fresh folder and uses it from there: the plug-in is
# loaded by the host tests and its bundled worker scans (the Windows ones under Wine), and the
# command-line program scans with the worker beside it. A package that misses a file fails.
# The Debian package and the Windows setup program are installed and removed as users do
# (scripts/test-deb.sh, scripts/test-windows-setup.sh).
# Usage: test-package.sh [linux|windows] (without an argument both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
platform="${1:-both}"
wanted() { [ "$platform" = both ] || [ "$platform" = "$1" ]; }

# The checks run on one private X server with a window manager, as the tests do: the Windows
# ones need it, and a Linux program given no display talks to ":0", which may be anybody's
# (a user's desktop, or a test server of another run that ends under it).
windows_wanted() { wanted windows && [ "${VINTARO_SKIP_WINDOWS:-0}" != "1" ] && [ -f "$root/dist/Vintaro-1.2-windows-x64.zip" ]; }
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 2560x1600x24" bash "$root/scripts/desktop-session.sh" bash "${BASH_SOURCE[0]}" "$platform"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

check_linux() {
  local unpacked="$work/linux/Vintaro-1.2-linux-x86_64"
  mkdir -p "$work/linux"
  tar xzf "$1" -C "$work/linux"
  VINTARO_BUNDLE_UNDER_TEST="$unpacked/Vintaro 1.2.vst3" "$root/build/tests/vintaro_tests" --gtest_filter='PluginHost*:PluginScanTest.AScan*' \
    || { echo "test-package.sh: the Linux bundle does not load from its package" >&2; return 1; }
  mkdir -p "$work/plugins"
  cp -R "$root/build/testplugins/VintaroTestGain.vst3" "$work/plugins/"
  if ! "$unpacked/bin/vintaro-cli" --appdata "$work/appdata" scan --paths "$work/plugins" >/dev/null \
     || ! "$unpacked/bin/vintaro-cli" --appdata "$work/appdata" list | grep "Vintaro Test Gain" >/dev/null; then
    echo "test-package.sh: the Linux vintaro-cli does not scan from its package" >&2
    return 1
  fi
}

check_windows_zip() {
  mkdir -p "$work/windows"
  (cd "$work/windows" && cmake -E tar xf "$1")
  local bundle="$work/windows/Vintaro-1.2-windows-x64/Vintaro 1.2.vst3"
  # A Wine prefix of its own: the Windows tests may be running in theirs.
  VINTARO_WINE_LANES=1 VINTARO_WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/vintaro/wine64-package" VINTARO_WINDOWS_BUILT=1 \
    VINTARO_BUNDLE_UNDER_TEST="Z:${bundle}" VINTARO_GTEST_FILTER='PluginHost*:PluginScanTest.AScan*' \
    bash "$root/scripts/test-windows.sh" \
    || { echo "test-package.sh: the Windows bundle does not load from its package" >&2; return 1; }
}

# Each check is mostly waiting (for Wine, dpkg, a worker), so they run side by side; each
# writes a log of its own, shown in order once all have ended.
checks=()
pids=()
start_check() {
  local name="$1"
  shift
  "$@" > "$work/$name.log" 2>&1 &
  checks+=("$name")
  pids+=($!)
}

linux="$root/dist/Vintaro-1.2-linux-x86_64.tar.gz"
if wanted linux; then
  [ -f "$linux" ] && start_check linux-archive check_linux "$linux"
  [ -f "$root/dist/vintaro_1.2_amd64.deb" ] && start_check debian-package bash "$root/scripts/test-deb.sh"
fi
if windows_wanted; then
  start_check windows-archive check_windows_zip "$root/dist/Vintaro-1.2-windows-x64.zip"
  [ -f "$root/dist/Vintaro-1.2-windows-x64-setup.exe" ] && start_check windows-setup bash "$root/scripts/test-windows-setup.sh"
fi

status=0
for i in "${!checks[@]}"; do
  result=0
  wait "${pids[$i]}" || result=$?
  echo "==== package check: ${checks[$i]} ($([ $result -eq 0 ] && echo passed || echo "FAILED, $result")) ===="
  cat "$work/${checks[$i]}.log"
  [ $result -eq 0 ] || status=1
done
exit $status
