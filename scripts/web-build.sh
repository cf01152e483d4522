#!/usr/bin/env bash
# Builds the web edition into <build>/web/: the libraries once (web-deps.sh), the game for WebAssembly in
# <build>/web-cmake/ (optimised for size: the download is most of a first visit), and beside each of the
# page's files its gzip and brotli copies for the server.
# Usage: scripts/web-build.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
jobs=${JOBS:-6}
export NODE_PATH=/usr/share/nodejs  # emcc's JS tools use Debian's acorn

prefix=$(JOBS=$jobs scripts/web-deps.sh "$build_dir" | tail -1)
site=$(realpath -m "$build_dir")/web
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B "$build_dir/web-cmake" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DHONEYCOMB_WEB_DEPS="$prefix" -DHONEYCOMB_WEB_OUT="$site" "${launcher[@]}" >/dev/null
cmake --build "$build_dir/web-cmake" -j "$jobs"
# Debian's Python, with its brotli module (python3-brotli).
/usr/bin/python3 scripts/web-compress.py "$site"
