#!/usr/bin/env bash
# Installs what is missing, builds everything with its tests and runs every test: first
# the Release build, then the Debian package and the manual page (tools/check-package.sh),
# then a second build under AddressSanitizer and UndefinedBehaviorSanitizer that runs the
# same tests plus the saved fuzz corpus, and the threaded sort under ThreadSanitizer. Any
# sanitizer finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh" --test

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=ON >/dev/null
cmake --build "$root/build" -j2
ctest --test-dir "$root/build" --output-on-failure -j2
# The Debian package (built in build-package) and the manual page.
bash "$root/tools/check-package.sh" "$root/build"

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUTDREHER_TESTS=ON \
  -DLAUTDREHER_SANITIZE=ON -DLAUTDREHER_FUZZ=replay >/dev/null
cmake --build "$root/build-asan" -j2
# halt_on_error/abort: a finding ends the process at once; the e2e harness passes these
# settings on to the binary under test and fails the test on any sanitizer report.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-asan" --output-on-failure -j2

# The sort, key and index code on several threads under ThreadSanitizer (about a minute).
bash "$root/tools/tsan.sh"

# The Windows console build: cross-built with mingw-w64, tested under wine.
bash "$root/tools/test-windows.sh"
# The Windows zip (built by tools/package-windows.sh), with the Windows build's wine prefix.
bash "$root/tools/check-windows-zip.sh" "$root/build"
