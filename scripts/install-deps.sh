#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test Vintaro.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source juce-modules-source-data juce-tools
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libgl-dev libfontconfig1-dev
  libflac-dev libvorbis-dev libogg-dev zlib1g-dev libjpeg-dev libpng-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils libxtst-dev openbox fonts-wqy-microhei
  libpulse-dev pulseaudio pulseaudio-utils
  dpf-plugins-vst
  dpkg-dev lintian nsis librsvg2-bin icoutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # Without recommendations: juce-modules-source recommends a reverse-engineered
  # VST 2 header that would shadow the project's own.
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
