#!/usr/bin/env bash
# Builds the Debian package lautdreher_<version>_<arch>.deb: a Release build without tests
# and benchmark helpers in build-package/ (or the folder given as the first argument),
# compiled with the distribution's build flags, then `cpack -G DEB`. Then the Windows zip
# lautdreher-<version>-win64.zip beside it: the static lautdreher.exe (cross-built with
# mingw-w64 in the folder's windows/), LIESMICH.txt, LICENSE.txt and beispiel.txt. Prints
# the package's path and then the zip's, one per line, as its last two lines.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
bash "$root/tools/install-deps.sh" --package
# Debian's flags for every package it builds (hardening, reproducible paths); the Release
# type's optimisation comes after them and wins.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j2 >/dev/null
rm -f "$build"/lautdreher_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>"$build/cpack.log") || { cat "$build/cpack.log" >&2; exit 1; }

version="$(sed -n 's/^project(Lautdreher VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
cmake -S "$root" -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF >/dev/null
cmake --build "$build/windows" -j2 --target lautdreher >/dev/null
# The texts with CR LF, as Windows' own tools expect; the list with a UTF-8 byte-order mark,
# so that Windows reads its umlauts right under any ANSI code page.
staging="$build/windows-zip"
rm -rf "$staging"
mkdir -p "$staging"
cp "$build/windows/app/lautdreher.exe" "$staging/"
x86_64-w64-mingw32-strip "$staging/lautdreher.exe"
sed 's/\r*$/\r/' "$root/packaging/LIESMICH.txt" >"$staging/LIESMICH.txt"
sed 's/\r*$/\r/' "$root/LICENSE" >"$staging/LICENSE.txt"
{ printf '\357\273\277'; sed 's/\r*$/\r/' "$root/data/beispiel.txt"; } >"$staging/beispiel.txt"
zip="$build/lautdreher-$version-win64.zip"
rm -f "$zip"
# A fixed time stamp: equal sources give an equal archive.
(cd "$staging" && cmake -E tar cf "$zip" --format=zip --mtime="2019-01-01 00:00:00 UTC" \
  lautdreher.exe LIESMICH.txt LICENSE.txt beispiel.txt)
ls "$build"/lautdreher_*.deb
echo "$zip"
