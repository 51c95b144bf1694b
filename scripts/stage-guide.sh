#!/usr/bin/env bash
# Puts the user guide (docs/使用说明.md and the pictures it shows) into a package's folder.
# The pictures come from the last test run's screenshots when there are some (scripts/guide-
# images.sh), so a package always shows the editor as built; else from docs/images.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$1"
mkdir -p "$target/images"
install -m 0644 "$root/docs/使用说明.md" "$target/"
bash "$root/scripts/guide-images.sh" "$target/images"
