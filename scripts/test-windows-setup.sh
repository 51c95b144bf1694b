#!/usr/bin/env bash
# Tests dist/Vintaro-1.2-windows-x64-setup.exe under Wine, in a fresh prefix of its own: a
# silent install puts the bundle where VST3 hosts look and vintaro-cli in its program folder,
# with an entry in the list of installed programs; the installed bundle passes the host tests;
# installing again replaces the old files in place; a silent uninstall removes the files and
# the entry and keeps what the user has in Vintaro's application-data folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
setup="$root/dist/Vintaro-1.2-windows-x64-setup.exe"
[ -f "$setup" ] || { echo "test-windows-setup.sh: no $setup" >&2; exit 1; }
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
source "$root/scripts/wine-env.sh"
trap '"$server" -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "test-windows-setup.sh: $*" >&2; exit 1; }
# A step that fails without a word of its own still says which it was.
trap 'echo "test-windows-setup.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

# A fresh prefix is a copy of one made once by wineboot and kept: the same files, without
# making them again on every run.
pristine="${XDG_CACHE_HOME:-$HOME/.cache}/vintaro/wine64-pristine"
if [ ! -f "$pristine/system.reg" ]; then
  mkdir -p "$(dirname "$pristine")"
  WINEPREFIX="$pristine.$$" "$loader" wineboot --init >/dev/null 2>&1
  WINEPREFIX="$pristine.$$" "$server" -w
  rm -rf "$pristine"
  # Another check may have made it meanwhile: then either copy will do.
  mv -T "$pristine.$$" "$pristine" 2>/dev/null || rm -rf "$pristine.$$"
fi
cp -a "$pristine" "$WINEPREFIX"
drive="$WINEPREFIX/drive_c"
bundle="$drive/Program Files/Common Files/VST3/Vintaro 1.2.vst3"
program="$drive/Program Files/Vintaro"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vintaro'
appdata="$drive/users/$(id -un)/AppData/Roaming/Vintaro"

run_windows() { "$loader" "$@" </dev/null; "$server" -w; }
# A value of the uninstall entry, or nothing when there is none. A query can fail for Wine's
# own reasons on a loaded machine (a client meeting a server that is just ending): it is asked
# again before the value counts as missing.
entry() {
  local out attempt
  for attempt in 1 2 3; do
    if out="$("$loader" reg query "$key" /v "$1" </dev/null 2>/dev/null)"; then
      printf '%s\n' "$out" | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
      return 0
    fi
    sleep 1
  done
}

run_windows "$setup" /S || fail "the silent install failed"
[ -f "$bundle/Contents/x86_64-win/Vintaro 1.2.vst3" ] || fail "the plug-in is not in the common VST3 folder"
[ -f "$bundle/Contents/x86_64-win/VintaroScanner.exe" ] || fail "the bundle's worker is missing"
for f in vintaro-cli.exe VintaroScanner.exe uninstall.exe "docs/使用说明.md"; do
  [ -f "$program/$f" ] || fail "$f is not in the program folder"
done
[ "$(entry DisplayName)" = "Vintaro 1.2" ] || fail "no uninstall entry named Vintaro 1.2"
[ "$(entry DisplayVersion)" = "1.2" ] && [ "$(entry Publisher)" = "Vintaro" ] || fail "the entry lacks version or publisher"
[ -n "$(entry DisplayIcon)" ] && [ -n "$(entry UninstallString)" ] || fail "the entry lacks an icon or an uninstaller"
size="$(entry EstimatedSize)"
[ $((size)) -gt 1000 ] || fail "the entry's size ($size KiB) is not the installed size"
echo "test-windows-setup.sh: installed; entry \"$(entry DisplayName)\" by $(entry Publisher), $((size)) KiB"

VINTARO_WINE_LANES=1 VINTARO_WINEPREFIX="$WINEPREFIX" VINTARO_BUNDLE_UNDER_TEST='C:\Program Files\Common Files\VST3\Vintaro 1.2.vst3' \
  VINTARO_WINDOWS_BUILT=1 VINTARO_GTEST_FILTER='PluginHost*:PluginScanTest.AScan*' \
  bash "$root/scripts/test-windows.sh" >"$work/tests.log" 2>&1 \
  || { tail -40 "$work/tests.log" >&2; fail "the installed bundle does not pass the host tests"; }
grep -E "^\[  PASSED  \]" "$work/tests.log"

# An older version's leftovers go when a new one is installed over it.
echo stale > "$bundle/Contents/x86_64-win/stale.dll"
run_windows "$setup" /S || fail "installing over an installed version failed"
[ ! -e "$bundle/Contents/x86_64-win/stale.dll" ] || fail "installing over an old version kept its files"

mkdir -p "$appdata"
echo "the user's own" > "$appdata/kept.txt"
run_windows "$program/uninstall.exe" /S || fail "the silent uninstall failed"
[ ! -e "$bundle" ] || fail "the uninstaller left the bundle"
[ ! -e "$program" ] || fail "the uninstaller left the program folder: $(ls -A "$program")"
[ -z "$(entry DisplayName)" ] || fail "the uninstaller left its entry"
[ -f "$appdata/kept.txt" ] || fail "the uninstaller removed the user's application-data folder"
echo "test-windows-setup.sh: the setup program installs, upgrades and uninstalls as it should"
