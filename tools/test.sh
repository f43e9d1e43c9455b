#!/usr/bin/env bash
# Installs what is missing, builds everything with its tests and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh" --test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=ON >/dev/null
cmake --build "$root/build" -j2
ctest --test-dir "$root/build" --output-on-failure -j2

# The Windows console build: cross-built with mingw-w64, tested under wine.
bash "$root/tools/test-windows.sh"
