#!/bin/sh
# Two `make run` (scripts/run.sh) on one out/ folder: the second refuses with a message while the first
# runs, and the first plays to its end against its own server, its server log intact.
# usage: run_twice.sh REPO BUILD_DIR OUT_DIR
set -u
repo=$1
build=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "run_twice: $1" >&2
    [ -n "${2:-}" ] && [ -f "$2" ] && tail -n 30 "$2" >&2
    exit 1
}
# No display: the run plays a self-driven game headless.
env -u DISPLAY -u WAYLAND_DISPLAY OUT_DIR="$out/out" "$repo/scripts/run.sh" "$build" >"$out/first.log" 2>&1 &
first=$!
trap 'kill "$first" 2>/dev/null' EXIT
for _ in $(seq 1 300); do
    grep -q "run: game server on" "$out/first.log" 2>/dev/null && break
    kill -0 "$first" 2>/dev/null || fail "the first run ended early" "$out/first.log"
    sleep 0.1
done
grep -q "run: game server on" "$out/first.log" || fail "the first run's server did not come up" "$out/first.log"
env -u DISPLAY -u WAYLAND_DISPLAY OUT_DIR="$out/out" "$repo/scripts/run.sh" "$build" >"$out/second.log" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "the second run did not refuse (exit 0)" "$out/second.log"
grep -q "another run uses" "$out/second.log" || fail "the second run refused without saying why" "$out/second.log"
wait "$first"
status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the first run failed (exit $status)" "$out/first.log"
grep -q "autoplay: game 1 over" "$out/out/run/autoplay.log" || fail "the first run's game did not end" "$out/out/run/autoplay.log"
if tr -d '\000' <"$out/out/server.log" | cmp -s - "$out/out/server.log"; then :; else
    fail "the server log holds NUL bytes"
fi
echo "run_twice: the second run refused; the first played to its end"
