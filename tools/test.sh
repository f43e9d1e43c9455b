#!/usr/bin/env bash
# Installs what is missing, builds everything with its tests and runs every test: first
# the Release build, then the Debian package and the manual page (tools/check-package.sh),
# then a second build under AddressSanitizer and UndefinedBehaviorSanitizer that runs the
# same tests plus the saved fuzz corpus, and the threaded sort under ThreadSanitizer. Any
# sanitizer finding fails the run. Last, the Windows build's tests under wine.
#
# --quick, for the edit-and-test loop: the first step alone, the Release build in build/
# and its tests, with only what they need installed (no wine, no mingw-w64).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [[ "${1:-}" == "--quick" ]]; then
  quick=1
elif (($#)); then
  echo "usage: tools/test.sh [--quick]" >&2
  exit 2
fi

# ctest lists the tests that did not run by name; the reason of each follows.
run_tests() {  # BUILD_FOLDER
  local status=0
  ctest --test-dir "$1" --output-on-failure -j2 --output-junit "$1/Testing/junit.xml" ||
    status=$?
  awk -f "$root/tools/not-run.awk" "$1/Testing/junit.xml"
  return "$status"
}

# Builds the folder; a compiler warning fails the run (the build is kept warning-free).
build() {  # BUILD_FOLDER
  cmake --build "$1" -j2 2>&1 | tee "$1/build.log"
  if grep -q 'warning:' "$1/build.log"; then
    echo "test.sh: the build of $1 has compiler warnings (above)" >&2
    return 1
  fi
}

if ((quick)); then
  bash "$root/tools/install-deps.sh" --quick
else
  bash "$root/tools/install-deps.sh" --test
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=ON >/dev/null
build "$root/build"
run_tests "$root/build"
if ((quick)); then exit 0; fi

# The Debian package (built in build-package) and the manual page.
bash "$root/tools/check-package.sh" "$root/build"

cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUTDREHER_TESTS=ON \
  -DLAUTDREHER_SANITIZE=ON -DLAUTDREHER_FUZZ=replay >/dev/null
build "$root/build-asan"
# halt_on_error/abort: a finding ends the process at once; the e2e harness passes these
# settings on to the binary under test and fails the test on any sanitizer report.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_tests "$root/build-asan"

# The sort, key and index code on several threads under ThreadSanitizer (about a minute).
bash "$root/tools/tsan.sh"

# The Windows console build: cross-built with mingw-w64, tested under wine.
bash "$root/tools/test-windows.sh"
# The Windows zip (built by tools/package-windows.sh), with the Windows build's wine prefix.
bash "$root/tools/check-windows-zip.sh" "$root/build"
