#!/usr/bin/env bash
# Builds the Debian package lautdreher_<version>_<arch>.deb: a Release build without tests
# and benchmark helpers in build-package/ (or the folder given as the first argument),
# compiled with the distribution's build flags, then `cpack -G DEB`. Prints the package's
# path as its last line. The Windows zip is tools/package-windows.sh: this script needs
# no cross-compiler.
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

ls "$build"/lautdreher_*.deb
