#!/usr/bin/env bash
# Installs whatever this project needs that the machine does not have yet.
# Usage: scripts/setup.sh [app|test]   (app: build and run; test: also the test clients)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-test}
pkgs=(g++ cmake ninja-build pkg-config libcpp-httplib-dev libzip-dev libpugixml-dev
      nlohmann-json3-dev libkainjow-mustache-dev libgtest-dev libgmock-dev libbenchmark-dev xdg-utils)
if [ "$what" = test ]; then
  pkgs+=(chromium libreoffice-calc-nogui)
  # Node.js may come from elsewhere than Debian; only install Debian's when none is there.
  command -v node >/dev/null 2>&1 || pkgs+=(nodejs)
  command -v npm >/dev/null 2>&1 || pkgs+=(npm)
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The browser test drives Debian's Chromium through playwright-core (no browser download).
# playwright-core 1.61 is the newest release that still runs on Debian 12's Node.js 18.
if [ "$what" = test ] && ! (cd tests/browser && node -e "
    const want = require('./package.json').dependencies['playwright-core'];
    process.exit(require('./node_modules/playwright-core/package.json').version === want ? 0 : 1)" \
    2>/dev/null); then
  (cd tests/browser && npm ci --no-audit --no-fund --silent)
fi
