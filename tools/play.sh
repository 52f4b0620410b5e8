#!/usr/bin/env bash
# Builds the game and the sample installation, then starts the game in it.
# With a folder argument, starts the game in that installation instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/deps.sh"
build="${VARROW_BUILD:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARROW_TESTS=OFF >/dev/null
ninja -C "$build" varrow varrow-headless sample
install="${1:-$build/sample}"
cd "$install"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running 600 frames headless instead (see README)." >&2
  exec "$build/tools/varrow-headless" --frames 600
fi
exec "$build/varrow"
