#!/usr/bin/env bash
# Prints how many compile jobs this machine can run at once: one per core, but no more than the memory
# now available allows (a compiler job of this project takes up to about MB_PER_JOB megabytes; 700 by
# default, more for sanitizer builds). JOBS in the environment wins.
# usage: scripts/jobs.sh [MB_PER_JOB]
set -euo pipefail
if [ -n "${JOBS:-}" ]; then
  echo "$JOBS"
  exit 0
fi
per_job=${1:-700}
cores=$(nproc 2>/dev/null || echo 1)
avail_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
if [ -z "$avail_kb" ]; then
  echo "$cores"
  exit 0
fi
by_memory=$((avail_kb / 1024 / per_job))
jobs=$((by_memory < cores ? by_memory : cores))
echo $((jobs < 1 ? 1 : jobs))
