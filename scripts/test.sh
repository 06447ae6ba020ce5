#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVEX_TESTS=ON -DLUNAVEX_BENCH=ON >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j2
