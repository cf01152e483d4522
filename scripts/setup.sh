#!/usr/bin/env bash
# Installs every missing Debian package of the project, then configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true

mapfile -t wanted < <(grep -vE '^\s*(#|$)' scripts/packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js and npm (the browser tests' puppeteer-core), from Debian only when the machine has none.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt_get=(apt-get)
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    apt_get=(sudo apt-get)
  else
    echo "setup: cannot install packages (not root, no sudo). Please install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${apt_get[@]}" update -qq
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The console's browser test drives Debian's Chromium with puppeteer-core (no browser download), pinned by
# its package-lock.json.
if [ ! -d tests/e2e/console/node_modules ] && command -v npm >/dev/null 2>&1; then
  echo "setup: installing the console test's npm packages"
  npm ci --prefix tests/e2e/console --no-audit --no-fund --loglevel=error ||
    echo "setup: npm ci failed; the console's browser test will report it" >&2
fi

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
# As many compile jobs as the cores allow, but no more than the free memory holds: a busy machine
# otherwise kills compilers for lack of memory. Sanitizer builds take about twice the memory per job.
per_job=700
case " $* " in *HONEYCOMB_SANITIZE=ON*) per_job=1400 ;; esac
jobs=$(scripts/jobs.sh "$per_job")
avail_mb=$(awk '/^MemAvailable:/ { printf "%d", $2 / 1024 }' /proc/meminfo 2>/dev/null || echo "?")
echo "setup: building with $jobs parallel jobs ($(nproc) cores, ${avail_mb} MB memory available, about $per_job MB a job; JOBS=N to choose)"
cmake --build "$build_dir" -j "$jobs"
