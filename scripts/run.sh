#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Vintaro (with its scanner worker inside the
# bundle), installs "Vintaro 1.2.vst3" into ~/.vst3 and starts the Standalone Vintaro.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$build" Vintaro_VST3 VintaroScanner Vintaro_Standalone vintaro-cli

bundle="$(find "$build" -maxdepth 4 -type d -name 'Vintaro 1.2.vst3' -path '*VST3*' | head -n 1)"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vintaro 1.2.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Vintaro 1.2.vst3"

# The command-line program, with the scanner worker beside it.
mkdir -p "$HOME/.local/bin"
install -m 755 "$build/cli/vintaro-cli" "$build/cli/VintaroScanner" "$HOME/.local/bin/"
echo "Installed $HOME/.local/bin/vintaro-cli"

app="$(find "$build" -maxdepth 4 -type f -name 'Vintaro 1.2' -path '*Standalone*' | head -n 1)"
if [ -n "${DISPLAY:-}" ]; then
  exec "$app"
else
  echo "No display: starting the Standalone Vintaro on a private X server."
  exec xvfb-run -a "$app"
fi
