#!/usr/bin/env bash
# Installs what the web edition needs beyond the desktop build: the packages of
# scripts/web-packages.txt, Debian's source lines (for apt-get source) and the page tests' npm packages.
# Usage: scripts/web-setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  sudo=(false)
fi

mapfile -t wanted < <(grep -vE '^\s*(#|$)' scripts/web-packages.txt)
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

# apt-get source needs deb-src lines; the machine's sources name the mirror and suites.
need_update=0
if ! apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/honeycomb-src.sources
  echo "web-setup: adding Debian's source lines ($list)"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm bookworm-updates' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo[@]}" tee "$list" >/dev/null || {
    echo "web-setup: cannot add $list (not root, no sudo)" >&2
    exit 1
  }
  need_update=1
fi

if ((${#missing[@]})) || ((need_update)); then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  if ((${#missing[@]})); then
    echo "web-setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

if [ -f tests/e2e/web/package-lock.json ] && [ ! -d tests/e2e/web/node_modules/puppeteer-core ]; then
  (cd tests/e2e/web && npm ci --no-audit --no-fund --ignore-scripts)
fi
