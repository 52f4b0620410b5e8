#!/usr/bin/env bash
# Builds everything and runs every test. With --sanitize, does the same
# in a separate build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/deps.sh" --test
# Includes keep the layer order before anything is built.
python3 "$here/tools/check_layers.py" "$here"
jobs="$(nproc)"
if [ "${1:-}" = "--sanitize" ]; then
  build="${VARROW_BUILD:-$here/build-asan}"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARROW_SANITIZE=ON >/dev/null
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build="${VARROW_BUILD:-$here/build}"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build"
# The window test drives a real X server in real time: a loaded machine can
# starve it, so a failed case gets one more run (a real fault fails twice).
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:2
