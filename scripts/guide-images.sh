#!/usr/bin/env bash
# Copies the screenshots the user guide shows from the last test run (build/screenshots) into
# a folder, docs/images unless told: run it after a test run to bring the guide's pictures up
# to date. Pictures the run did not make are taken from docs/images; one missing from both fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-$root/docs/images}"
shots="$root/build/screenshots"
mkdir -p "$target"
for name in $(grep -o 'images/[A-Za-z0-9_-]*\.png' "$root/docs/使用说明.md" | sed 's#images/##' | sort -u); do
  if [ -f "$shots/$name" ]; then
    install -m 0644 "$shots/$name" "$target/$name"
  elif [ -f "$root/docs/images/$name" ]; then
    [ "$root/docs/images/$name" -ef "$target/$name" ] || install -m 0644 "$root/docs/images/$name" "$target/$name"
  else
    echo "guide-images.sh: the guide shows $name, which neither the test run nor docs/images has" >&2
    exit 1
  fi
done
