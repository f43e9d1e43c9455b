#!/usr/bin/env bash
# The Windows console build: cross-compiles lautdreher.exe and its unit tests with
# mingw-w64 and runs them, and the end-to-end tests of the .exe, under wine. Also checks
# that the 32-bit target builds (it is not run: 32-bit wine is not installed).
# Called by tools/test.sh after the Linux tests; needs the packages that
# `tools/install-deps.sh --test` installs. LAUTDREHER_LINUX_BUILD names the Linux build
# folder whose binary the result files are compared with (default: build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
linux_binary="${LAUTDREHER_LINUX_BUILD:-$root/build}/app/lautdreher"

echo "== Windows build (x86_64-w64-mingw32)"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=ON -DLAUTDREHER_LINUX_BINARY="$linux_binary" \
  >/dev/null
cmake --build "$build" -j2
echo "== 32-bit Windows build (i686-w64-mingw32), built only (${SECONDS}s so far)"
cmake -S "$root" -B "$root/build-windows-i686" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLAUTDREHER_TESTS=OFF >/dev/null
cmake --build "$root/build-windows-i686" -j2 --target lautdreher

echo "== Windows tests under wine (${SECONDS}s so far)"
# Without a UTF-8 locale wine garbles umlauts in arguments and file names.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One wineserver for all tests (a start costs well under a second instead of seconds). It
# keeps every descriptor it was started with open for its whole life, so it gets
# /dev/null, never a pipe, and it is ended on every way out.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
# The first wine process creates the prefix, or boots an existing one: the services it
# starts live as long as the server and keep the descriptors they inherit, so they too
# must get /dev/null and not the test runner's pipes.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wine wineboot -i </dev/null >/dev/null 2>&1
else
  wine wineboot </dev/null >/dev/null 2>&1
fi
ctest --test-dir "$build" --output-on-failure
echo "== Windows build and tests: ${SECONDS}s"
