#!/bin/sh
# A headless fixed-step run that writes a screenshot: exit 0, the "screenshot:" line, and a 720 x 1280 PNG.
# usage: headless_screenshot.sh GAME OUT_DIR
set -u
game=$1
out=$2
png="$out/a.png"
rm -rf "$out"
mkdir -p "$out/data"
output=$("$game" --headless --data-dir "$out/data" --seed 1 --fixed-dt 0.0166667 --quit-after 0.5 \
    --screenshot-at "0.25:$png" 2>&1)
code=$?
fail() {
    echo "$1" >&2
    echo "$output" >&2
    exit 1
}
[ "$code" -eq 0 ] || fail "exit code $code"
printf '%s\n' "$output" | grep -qxF "screenshot: $png" || fail "no 'screenshot: $png' line"
[ -s "$png" ] || fail "no file $png"
# PNG signature, then the IHDR chunk: width and height as big-endian 32-bit numbers at bytes 16..23.
signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
[ "$signature" = "89504e470d0a1a0a" ] || fail "$png is not a PNG (signature $signature)"
size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
[ "$size" = "720x1280" ] || fail "$png is $size, not 720x1280"
exit 0
