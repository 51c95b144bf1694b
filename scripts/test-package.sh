#!/usr/bin/env bash
# Unpacks each package from dist/ into a fresh folder and uses it from there: the plug-in is
# loaded by the host tests and its bundled worker scans (the Windows ones under Wine), and the
# command-line program scans with the worker beside it. A package that misses a file fails.
# The Debian package and the Windows setup program are installed and removed as users do
# (scripts/test-deb.sh, scripts/test-windows-setup.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
status=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

linux="$root/dist/Vintaro-1.2-linux-x86_64.tar.gz"
if [ -f "$linux" ]; then
  mkdir -p "$work/linux"
  tar xzf "$linux" -C "$work/linux"
  unpacked="$work/linux/Vintaro-1.2-linux-x86_64"
  VINTARO_BUNDLE_UNDER_TEST="$unpacked/Vintaro 1.2.vst3" "$root/build/tests/vintaro_tests" --gtest_filter='PluginHost*:PluginScanTest.AScan*' \
    || { echo "test-package.sh: the Linux bundle does not load from its package" >&2; status=1; }
  mkdir -p "$work/plugins"
  cp -R "$root/build/testplugins/VintaroTestGain.vst3" "$work/plugins/"
  if ! "$unpacked/bin/vintaro-cli" --appdata "$work/appdata" scan --paths "$work/plugins" >/dev/null \
     || ! "$unpacked/bin/vintaro-cli" --appdata "$work/appdata" list | grep "Vintaro Test Gain" >/dev/null; then
    echo "test-package.sh: the Linux vintaro-cli does not scan from its package" >&2
    status=1
  fi
fi

windows="$root/dist/Vintaro-1.2-windows-x64.zip"
if [ -f "$windows" ] && [ "${VINTARO_SKIP_WINDOWS:-0}" != "1" ]; then
  mkdir -p "$work/windows"
  (cd "$work/windows" && cmake -E tar xf "$windows")
  bundle="$work/windows/Vintaro-1.2-windows-x64/Vintaro 1.2.vst3"
  # Wine sees the Linux file system as drive Z:.
  VINTARO_BUNDLE_UNDER_TEST="Z:${bundle}" VINTARO_CTEST_ARGS="-R ^(PluginHost|PluginScanTest)$" bash "$root/scripts/test-windows.sh" \
    || { echo "test-package.sh: the Windows bundle does not load from its package" >&2; status=1; }
fi
if [ -f "$root/dist/vintaro_1.2_amd64.deb" ]; then
  bash "$root/scripts/test-deb.sh" || status=1
fi
if [ -f "$root/dist/Vintaro-1.2-windows-x64-setup.exe" ] && [ "${VINTARO_SKIP_WINDOWS:-0}" != "1" ]; then
  bash "$root/scripts/test-windows-setup.sh" || status=1
fi
exit $status
