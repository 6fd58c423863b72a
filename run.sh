#!/usr/bin/env bash
# Installs what is missing, builds, makes the data files on first use, and starts QUILLORY
# in the data directory: the one given, or ${XDG_DATA_HOME:-$HOME/.local/share}/quillory.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target quillory quillory-init >/dev/null

dir="${1:-${XDG_DATA_HOME:-$HOME/.local/share}/quillory}"
mkdir -p "$dir"
if [ ! -e "$dir/NAMES.DAT" ] && [ ! -e "$dir/CATS.DAT" ] && [ ! -e "$dir/SETUP.DAT" ]; then
  "$here/build/quillory-init" "$dir"
fi
cd "$dir"
exec "$here/build/quillory"
