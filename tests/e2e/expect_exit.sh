#!/bin/sh
# Runs a command and checks its exit code and that its output (stdout and stderr) holds a text.
# usage: expect_exit.sh CODE TEXT COMMAND [ARG...]
set -u
expected=$1
text=$2
shift 2
output=$("$@" 2>&1)
code=$?
if [ "$code" -ne "$expected" ]; then
    echo "expected exit code $expected, got $code from: $*" >&2
    echo "$output" >&2
    exit 1
fi
if ! printf '%s\n' "$output" | grep -qF -- "$text"; then
    echo "expected the output to hold: $text" >&2
    echo "$output" >&2
    exit 1
fi
exit 0
