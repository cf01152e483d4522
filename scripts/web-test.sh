#!/usr/bin/env bash
# The web edition's page tests: builds it (scripts/web-build.sh) and drives it in headless Chromium
# (tests/e2e/web, puppeteer-core from npm over Debian's chromium) against a server of the tests' own.
# Usage: scripts/web-test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/web-setup.sh
scripts/web-build.sh "$build_dir"
(cd tests/e2e/web && { [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --ignore-scripts; })
BUILD="$build_dir" node --test tests/e2e/web/
