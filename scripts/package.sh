#!/usr/bin/env bash
# Packs what users install, after the builds (scripts/build.sh, scripts/build-windows.sh):
#   dist/Vintaro-1.2-linux-x86_64.tar.gz   the bundle (its worker inside), vintaro-cli, INSTALL.txt
#   dist/Vintaro-1.2-windows-x64.zip       the same for Windows
#   dist/vintaro_1.2_amd64.deb              the Debian package (scripts/package-deb.sh)
#   dist/Vintaro-1.2-windows-x64-setup.exe  the Windows setup program (scripts/package-windows-setup.sh)
# A platform whose build is missing is left out with a note. Usage: package.sh [linux|windows]
# (without an argument both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$root/dist"
mkdir -p "$dist"
platform="${1:-both}"
wanted() { [ "$platform" = both ] || [ "$platform" = "$1" ]; }

pack() {
  local name="$1" build="$2" cli="$3" worker="$4" format="$5" install_text="$6"
  local bundle="$build/Vintaro_artefacts/Release/VST3/Vintaro 1.2.vst3"
  if [ ! -d "$bundle" ] || [ ! -f "$build/cli/$cli" ]; then
    echo "package.sh: no build in $build: $name left out" >&2
    return 0
  fi
  local stage
  stage="$(mktemp -d)"
  mkdir -p "$stage/$name/bin"
  cp -R "$bundle" "$stage/$name/"
  cp "$build/cli/$cli" "$build/cli/$worker" "$stage/$name/bin/"
  printf '%s\n' "$install_text" > "$stage/$name/INSTALL.txt"
  rm -f "$dist/$name.$format"
  if [ "$format" = "zip" ]; then
    (cd "$stage" && cmake -E tar cf "$dist/$name.zip" --format=zip "$name")
  else
    (cd "$stage" && tar czf "$dist/$name.tar.gz" "$name")
  fi
  rm -rf "$stage"
  echo "wrote $dist/$name.$format"
}

wanted linux && pack Vintaro-1.2-linux-x86_64 "$root/build" vintaro-cli VintaroScanner tar.gz \
"Vintaro 1.2 for Linux (x86_64)

Plug-in: copy the folder \"Vintaro 1.2.vst3\" into ~/.vst3 (for you) or /usr/lib/vst3 (for
everyone). Keep the folder whole: its scanner program VintaroScanner sits inside it.

Command line: copy bin/vintaro-cli and bin/VintaroScanner together into a folder on your PATH,
for example ~/.local/bin. Run \"vintaro-cli --help\"."

wanted windows && pack Vintaro-1.2-windows-x64 "$root/build-windows" vintaro-cli.exe VintaroScanner.exe zip \
"Vintaro 1.2 for Windows (x64)

Plug-in: copy the folder \"Vintaro 1.2.vst3\" into C:\\Program Files\\Common Files\\VST3. Keep the
folder whole: its scanner program VintaroScanner.exe sits inside it.

Command line: keep bin\\vintaro-cli.exe and bin\\VintaroScanner.exe together in one folder and run
\"vintaro-cli --help\"."

if wanted linux; then bash "$root/scripts/package-deb.sh" "$root/build"; fi
if wanted windows; then bash "$root/scripts/package-windows-setup.sh" "$root/build-windows"; fi
