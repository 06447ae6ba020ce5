#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it. Extra arguments
# go to the program (for example -no-browser or -listen 127.0.0.1:8080).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh app
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVEX_TESTS=OFF -DLUNAVEX_BENCH=OFF >/dev/null
cmake --build build --target lunavex-analyzer
exec ./build/lunavex-analyzer "$@"
