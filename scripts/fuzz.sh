#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (ASan and UBSan on) in build-fuzz/ and runs each for a
# bounded time on a copy of its seed corpus. A crash leaves its input in build-fuzz/artifacts/ and fails.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  # -O1: fast enough to fuzz, and keeps the asserts (no NDEBUG).
  cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DHONEYCOMB_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j 4 --target honeycomb_fuzz_server_request honeycomb_fuzz_game_answer
mkdir -p "$build/artifacts"
# The targets' scratch folders go in a temporary folder of the run's own, deleted at the end.
export TMPDIR="$PWD/$build/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
status=0
for target in server_request game_answer; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp -n fuzz/corpus/$target/* "$corpus/" 2>/dev/null || true
  echo "fuzz: $target for $seconds s"
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/honeycomb_fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
    -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    "$corpus" 2>&1 | grep -E "^#|stat::number_of_executed_units|ERROR|SUMMARY|Done" | tail -n 5 || status=1
done
exit $status
