#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on its
# committed seeds plus what it finds; fails on any crash, sanitizer report
# or timeout.   bash tools/fuzz.sh [SECONDS per target, default 30] [TARGET...]
# VARROW_FUZZ_SEED fixes the fuzzers' random seed (CI uses 1, so that its
# short pass repeats a run already made here); 0 or unset picks one.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/tools/deps.sh" --test
seconds="${1:-30}"
shift || true
build="${VARROW_FUZZ_BUILD:-$here/build-fuzz}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARROW_FUZZ=ON -DVARROW_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
ninja -C "$build" "${targets[@]}" sample
work="$(mktemp -d /tmp/varrow-fuzz-XXXXXX)"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
run_one() {
  local t="$1" name="${1%_fuzz}"
  mkdir -p "$work/$name"
  local seeds="$here/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  if "$build/fuzz/$t" -seed="${VARROW_FUZZ_SEED:-0}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$name/crash-" "$work/$name" $seeds > "$work/$name.log" 2>&1; then
    echo "$t: ok ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" | awk '{print $2}') runs)"
  else
    echo "$t: FAILED"; tail -40 "$work/$name.log"; return 1
  fi
}
export -f run_one
export build here work seconds
jobs="$(nproc)"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
