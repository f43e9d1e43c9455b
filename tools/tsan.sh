#!/usr/bin/env bash
# Builds the sort, key and index code with ThreadSanitizer (build-tsan) and runs it on
# several threads; any report fails. The test command (tools/test.sh) runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUTDREHER_TESTS=OFF \
  -DLAUTDREHER_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j2 --target sort_threads_tsan
# The sanitizer's option parser ends a value at a blank, and the clone's path may hold
# one: the suppressions are read from a copy in a folder of their own.
work="$(mktemp -d "${TMPDIR:-/tmp}/lautdreher-tsan-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$root/tests/tsan/suppressions.txt" "$work/suppressions.txt"
TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$work/suppressions.txt" \
  "$root/build-tsan/tests/tsan/sort_threads_tsan"
