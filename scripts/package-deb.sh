#!/usr/bin/env bash
# Makes dist/vintaro_1.2_amd64.deb from the Linux build (scripts/build.sh): the bundle in
# /usr/lib/vst3, vintaro-cli with its worker in /usr/lib/vintaro (linked from /usr/bin), the
# user guide, dependencies computed from the binaries. lintian must report no error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
version=1.2
bundle="$build/Vintaro_artefacts/Release/VST3/Vintaro $version.vst3"
deb="$root/dist/vintaro_${version}_amd64.deb"
if [ ! -d "$bundle" ] || [ ! -f "$build/cli/vintaro-cli" ]; then
  echo "package-deb.sh: no build in $build: the Debian package left out" >&2
  exit 0
fi

# vintaro-cli's manual page is its own --help, so the two never differ.
write_manual_page() {
  printf '.TH VINTARO-CLI 1 "" "Vintaro %s" "User Commands"\n' "$version"
  printf '.SH NAME\nvintaro-cli \\- scan plug-ins, check, import and render Vintaro chains without a host\n'
  printf '.SH SYNOPSIS\n.B vintaro-cli\n[\\fB\\-\\-appdata\\fR \\fIDIR\\fR] \\fICOMMAND\\fR ...\n'
  printf '.SH DESCRIPTION\n.nf\n'
  "$1" --help 2>&1 | tail -n +3 | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\&&/"
  printf '.fi\n.SH SEE ALSO\nThe user guide: /usr/share/doc/vintaro/使用说明.md\n'
}

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
pkg="$stage/vintaro"
doc="$pkg/usr/share/doc/vintaro"
install -d "$pkg/DEBIAN" "$pkg/usr/lib/vst3" "$pkg/usr/lib/vintaro" "$pkg/usr/bin" "$doc" "$pkg/usr/share/man/man1"
cp -R "$bundle" "$pkg/usr/lib/vst3/"
install -m 0755 "$build/cli/vintaro-cli" "$build/cli/VintaroScanner" "$pkg/usr/lib/vintaro/"
ln -s ../lib/vintaro/vintaro-cli "$pkg/usr/bin/vintaro-cli"
bash "$root/scripts/stage-guide.sh" "$doc"
install -m 0644 "$root/packaging/debian/copyright" "$doc/copyright"
gzip -9n -c "$root/packaging/debian/changelog" > "$doc/changelog.gz"
write_manual_page "$build/cli/vintaro-cli" | gzip -9n > "$pkg/usr/share/man/man1/vintaro-cli.1.gz"

# Packaged binaries carry no debugging symbols; folders 0755, files 0644, programs 0755.
find "$pkg/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -exec strip --strip-unneeded --remove-section=.comment --remove-section=.note {} +
find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$pkg/usr/lib/vintaro/vintaro-cli" "$pkg/usr/lib/vintaro/VintaroScanner" \
  "$pkg/usr/lib/vst3/Vintaro $version.vst3/Contents/x86_64-linux/VintaroScanner"

# dpkg-shlibdeps reads a source package's control file: a minimal one of the stage's own.
mkdir -p "$stage/debian"
printf 'Source: vintaro\n\nPackage: vintaro\nArchitecture: amd64\n' > "$stage/debian/control"
binaries=("$pkg/usr/lib/vintaro/vintaro-cli" "$pkg/usr/lib/vintaro/VintaroScanner" "$pkg/usr/lib/vst3/Vintaro $version.vst3/Contents/x86_64-linux/"*)
depends="$(cd "$stage" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size="$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$root/packaging/debian/control.in" > "$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"

mkdir -p "$root/dist"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
echo "wrote $deb"

if command -v lintian >/dev/null; then
  report="$(lintian --tag-display-limit 0 "$deb" 2>/dev/null || true)"
  [ -z "$report" ] || printf '%s\n' "$report"
  if printf '%s\n' "$report" | grep -q '^E: '; then
    echo "package-deb.sh: lintian reports errors" >&2
    exit 1
  fi
fi
