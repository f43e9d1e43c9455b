#!/usr/bin/env bash
# Builds the sort, key and index code with ThreadSanitizer (build-tsan) and runs it on
# several threads; any report fails. The test command (tools/test.sh) runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUTDREHER_TESTS=OFF \
  -DLAUTDREHER_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j2 --target sort_threads_tsan
TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$root/tests/tsan/suppressions.txt" \
  "$root/build-tsan/tests/tsan/sort_threads_tsan"
