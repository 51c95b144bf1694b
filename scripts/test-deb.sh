#!/usr/bin/env bash
# Tests dist/vintaro_1.2_amd64.deb as a user meets it: its dependencies resolve on this machine;
# installed into a throw-away root (dpkg's own database there, nothing of this machine touched),
# its bundle passes the host tests, vintaro-cli runs from the PATH and finds its worker, the
# guide is there; purged, nothing of it stays behind.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="$root/dist/vintaro_1.2_amd64.deb"
[ -f "$deb" ] || { echo "test-deb.sh: no $deb" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "test-deb.sh: $*" >&2; exit 1; }

apt-get --simulate --no-install-recommends install "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "its dependencies do not resolve here"; }

target="$work/root"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates"
touch "$target/var/lib/dpkg/status"
# The root holds no system, so dpkg's own dependency check there cannot pass: apt checked them above.
dpkg_here() { dpkg --root="$target" --log=/dev/null --force-depends --force-script-chrootless "$@"; }
dpkg_here --install "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg cannot install it"; }

bundle="$target/usr/lib/vst3/Vintaro 1.2.vst3"
[ -x "$bundle/Contents/x86_64-linux/VintaroScanner" ] || fail "the bundle's worker is missing"
[ -f "$target/usr/share/doc/vintaro/使用说明.md" ] || fail "the user guide is missing"
VINTARO_BUNDLE_UNDER_TEST="$bundle" "$root/build/tests/vintaro_tests" --gtest_filter='PluginHost*:PluginScanTest.AScan*' >"$work/tests.log" 2>&1 \
  || { tail -40 "$work/tests.log" >&2; fail "the installed bundle does not pass the host tests"; }
grep "PASSED" "$work/tests.log"

mkdir -p "$work/plugins"
cp -R "$root/build/testplugins/VintaroTestGain.vst3" "$work/plugins/"
# Started by name from another folder, with no bundle in the home folder to fall back on.
cli() { (cd "$work" && HOME="$work/home" PATH="$target/usr/bin:$PATH" vintaro-cli --appdata "$work/appdata" "$@"); }
[ "$(PATH="$target/usr/bin:$PATH" command -v vintaro-cli)" = "$target/usr/bin/vintaro-cli" ] || fail "vintaro-cli is not on the PATH"
cli scan --paths "$work/plugins" >/dev/null || fail "vintaro-cli from the PATH does not scan (its worker is not found)"
# grep reads the whole list: one that stops at the match would cut the writer off (SIGPIPE),
# which pipefail counts as a failure.
cli list | grep "Vintaro Test Gain" >/dev/null || fail "vintaro-cli from the PATH did not list what it scanned"

dpkg_here --purge vintaro >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg cannot remove it"; }
left="$(cd "$target" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')"
[ -z "$left" ] || fail "removal left behind: $left"
echo "test-deb.sh: the package installs, works from its place and goes without a trace"
