#!/usr/bin/env bash
# Builds the Windows zip lautdreher-<version>-win64.zip in build-package/ (or the folder
# given as the first argument): the static lautdreher.exe, cross-built with mingw-w64 in
# the folder's windows/, LIESMICH.txt, HANDBUCH.txt (the manual page rendered as text),
# LICENSE.txt and beispiel.txt. Every text has CR LF line ends, as Windows' own tools
# expect, and a UTF-8 byte-order mark (LICENSE.txt, which is plain ASCII, aside), so that
# `type` in cmd, older editors and Windows' ANSI code pages read their umlauts right.
# Installs mingw-w64 and groff (tools/install-deps.sh --zip). Prints the zip's path as its
# last line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
bash "$root/tools/install-deps.sh" --zip
version="$(sed -n 's/^project(Lautdreher VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
cmake -S "$root" -B "$build/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF >/dev/null
cmake --build "$build/windows" -j2 --target lautdreher >/dev/null

staging="$build/windows-zip"
rm -rf "$staging"
mkdir -p "$staging"
cp "$build/windows/app/lautdreher.exe" "$staging/"
x86_64-w64-mingw32-strip "$staging/lautdreher.exe"
bom=$'\357\273\277'
crlf() { sed 's/\r*$/\r/'; }
{ printf '%s' "$bom"; crlf <"$root/packaging/LIESMICH.txt"; } >"$staging/LIESMICH.txt"
# The manual page as plain text at 78 columns: no bold, underline or overstrike, one page
# without page breaks. The register windows selects the page's Windows passages (files,
# the first example) in place of the Linux ones and marks the shell examples as Linux's.
{
  printf '%s' "$bom"
  LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL=78n -rwindows=1 -P -cbou "$root/docs/lautdreher.1" | crlf
} >"$staging/HANDBUCH.txt"
crlf <"$root/LICENSE" >"$staging/LICENSE.txt"
{ printf '%s' "$bom"; crlf <"$root/data/beispiel.txt"; } >"$staging/beispiel.txt"
zip="$build/lautdreher-$version-win64.zip"
rm -f "$zip"
# A fixed time stamp: equal sources give an equal archive.
(cd "$staging" && cmake -E tar cf "$zip" --format=zip --mtime="2019-01-01 00:00:00 UTC" \
  lautdreher.exe LIESMICH.txt HANDBUCH.txt LICENSE.txt beispiel.txt)
echo "$zip"
