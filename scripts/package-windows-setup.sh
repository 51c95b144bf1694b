#!/usr/bin/env bash
# Makes dist/Vintaro-1.2-windows-x64-setup.exe from the Windows build (scripts/build-windows.sh)
# with NSIS: the bundle, vintaro-cli with its worker, the user guide and the icon, staged in
# the layout packaging/windows/Vintaro.nsi expects.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
version=1.2
bundle="$build/Vintaro_artefacts/Release/VST3/Vintaro $version.vst3"
setup="$root/dist/Vintaro-$version-windows-x64-setup.exe"
if [ ! -d "$bundle" ] || [ ! -f "$build/cli/vintaro-cli.exe" ]; then
  echo "package-windows-setup.sh: no build in $build: the setup program left out" >&2
  exit 0
fi

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/bin" "$stage/docs" "$stage/icon"
cp -R "$bundle" "$stage/"
cp "$build/cli/vintaro-cli.exe" "$build/cli/VintaroScanner.exe" "$stage/bin/"
bash "$root/scripts/stage-guide.sh" "$stage/docs"
for size in 16 32 48 256; do
  rsvg-convert -w "$size" -h "$size" "$root/packaging/vintaro-icon.svg" -o "$stage/icon/$size.png"
done
icotool -c -o "$stage/vintaro.ico" "$stage/icon/"{16,32,48}.png -r "$stage/icon/256.png"

mkdir -p "$root/dist"
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$stage" -DOUTFILE="$setup" "$root/packaging/windows/Vintaro.nsi"
echo "wrote $setup"
