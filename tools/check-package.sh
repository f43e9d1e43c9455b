#!/usr/bin/env bash
# Checks the Debian package and the manual page (a step of tools/test.sh, after the Release
# build): builds the package with tools/package.sh (which builds nothing for Windows),
# checks its file list and control fields,
# runs lintian on it (an error fails), installs the program with `cmake --install` into a
# temporary prefix, unpacks the package into a temporary root and runs the unpacked binary
# on data/beispiel.txt: its transcript and result file must equal, byte for byte, those of
# the binary in the Release build folder (first argument, default build/). Last, the manual
# page: mandoc and groff find nothing to warn about, it reads at 80 columns, and its sections
# stand in the usual order.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
release_build="${1:-$root/build}"
package_build="$root/build-package"
work="$(mktemp -d "${TMPDIR:-/tmp}/lautdreher-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== package"
# The Debian package alone: no Windows build, and no cross-compiler asked for (the
# install-deps test checks the packages that --package asks for).
rm -rf "$package_build/windows"
deb="$(bash "$root/tools/package.sh" "$package_build" | tail -n 1)"
[[ "$deb" == "$package_build/lautdreher_"*.deb && -f "$deb" ]] ||
  fail "tools/package.sh did not name the package: $deb"
[[ ! -e "$package_build/windows" ]] || fail "tools/package.sh built the Windows program too"
arch="$(dpkg --print-architecture)"
version="$(sed -n 's/^project(Lautdreher VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[[ "$(basename "$deb")" == "lautdreher_${version}_${arch}.deb" ]] ||
  fail "package file name $(basename "$deb"), expected lautdreher_${version}_${arch}.deb"

# Exactly these files (directories aside), with these modes.
expected_files="-rw-r--r-- ./usr/share/doc/lautdreher/README.md
-rw-r--r-- ./usr/share/doc/lautdreher/changelog.gz
-rw-r--r-- ./usr/share/doc/lautdreher/copyright
-rw-r--r-- ./usr/share/doc/lautdreher/examples/beispiel.txt
-rw-r--r-- ./usr/share/man/man1/lautdreher.1.gz
-rwxr-xr-x ./usr/bin/lautdreher"
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $1, $6}' | sort; }
actual_files="$(files_of "$deb")"
if [[ "$actual_files" != "$(sort <<<"$expected_files")" ]]; then
  fail "file list of the package:"$'\n'"$actual_files"
fi
# Also from the test build folder, which holds the tests and benchmark helpers as well:
# the package takes only the program's component.
(cd "$release_build" && cpack -G DEB -B "$work/from-test-build" >/dev/null 2>&1) ||
  fail "cpack in $release_build"
test_build_deb="$(ls "$work"/from-test-build/lautdreher_*.deb 2>/dev/null || true)"
if [[ -z "$test_build_deb" || "$(files_of "$test_build_deb")" != "$(sort <<<"$expected_files")" ]]; then
  fail "package from the test build folder holds other files"
fi
for helpers in bench tests; do
  [[ ! -e "$package_build/$helpers" ]] || fail "the build without tests configured $helpers/"
done

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == lautdreher ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ "$(field Section)" == text ]] || fail "Section: $(field Section)"
# The ICU library package the binary is linked against, found by dpkg-shlibdeps.
icu_library="$(ldd "$release_build/app/lautdreher" | awk '/libicuuc/ {print $3}')"
icu_package="$(dpkg -S "*/$(basename "$icu_library")" | cut -d: -f1 | sed -n 1p)"
grep -Eq "(^|, )${icu_package} \(" <<<"$(field Depends)" ||
  fail "Depends: $(field Depends) (expected ${icu_package})"
grep -q '^ Deutsch: ' <<<"$(field Description)" || fail "no German description"
# The examples' German word list, /usr/share/dict/ngerman.
[[ "$(field Suggests)" == wngerman ]] || fail "Suggests: $(field Suggests) (expected wngerman)"

echo "== lintian"
lintian_out="$(lintian --fail-on error "$deb" 2>&1)" || fail "lintian reports errors"
grep -v '^running with root privileges' <<<"$lintian_out" || true

echo "== cmake --install"
cmake --install "$package_build" --prefix "$work/prefix" >/dev/null
installed="$(cd "$work/prefix" && find . -type f | sort)"
expected_installed="./bin/lautdreher
./share/doc/lautdreher/README.md
./share/doc/lautdreher/changelog.gz
./share/doc/lautdreher/copyright
./share/doc/lautdreher/examples/beispiel.txt
./share/man/man1/lautdreher.1.gz"
[[ "$installed" == "$expected_installed" ]] || fail "cmake --install put:"$'\n'"$installed"

echo "== unpacked package against the build folder's binary"
dpkg-deb -x "$deb" "$work/root"
cmp -s <(gzip -dc "$work/root/usr/share/man/man1/lautdreher.1.gz") "$root/docs/lautdreher.1" ||
  fail "packaged manual page differs from docs/lautdreher.1"
# The installed README is README.md without its blocks for the repository (building from
# a clone, links into it): nothing it names is missing on an installed system.
cmp -s "$work/root/usr/share/doc/lautdreher/README.md" \
  <(sed '/^<!-- repository only -->$/,/^<!-- end repository only -->$/d' "$root/README.md") ||
  fail "packaged README is not the user part of README.md"
if grep -nE 'tools/|docs/|\]\(' "$work/root/usr/share/doc/lautdreher/README.md"; then
  fail "packaged README names files of the repository"
fi
grep -q 'lautdreher /A /T /usr/share/doc/lautdreher/examples/beispiel.txt -' \
  "$work/root/usr/share/doc/lautdreher/README.md" || fail "packaged README lacks the first example"
grep -q '^Copyright: .*Lautdreher-Entwicklerteam' "$work/root/usr/share/doc/lautdreher/copyright" ||
  fail "copyright file without the copyright notice"
cmp -s "$work/root/usr/share/doc/lautdreher/examples/beispiel.txt" "$root/data/beispiel.txt" ||
  fail "packaged example list differs from data/beispiel.txt"
mkdir "$work/a" "$work/b"
cp "$work/root/usr/share/doc/lautdreher/examples/beispiel.txt" "$work/a/"
cp "$root/data/beispiel.txt" "$work/b/"
(cd "$work/a" && LC_ALL=de_DE.UTF-8 "$work/root/usr/bin/lautdreher" beispiel.txt beispiel.out \
  >transcript </dev/null)
(cd "$work/b" && LC_ALL=de_DE.UTF-8 "$release_build/app/lautdreher" beispiel.txt beispiel.out \
  >transcript </dev/null)
cmp "$work/a/beispiel.out" "$work/b/beispiel.out" || fail "result files differ"
cmp "$work/a/transcript" "$work/b/transcript" || fail "transcripts differ"
grep -q 'Gefunden: [1-9]' "$work/a/beispiel.out" || fail "no pair found on the sample list"

echo "== manual page"
mandoc -T lint "$root/docs/lautdreher.1" || fail "mandoc -T lint"
groff_out="$(groff -man -ww -z "$root/docs/lautdreher.1" 2>&1)"
[[ -z "$groff_out" ]] || fail "groff: $groff_out"
rendered="$(MANWIDTH=80 man -l -P cat "$root/docs/lautdreher.1" 2>"$work/man.err")"
[[ ! -s "$work/man.err" ]] || fail "man -l: $(cat "$work/man.err")"
width="$(wc -L <<<"$rendered")"
((width <= 80)) || fail "manual page is $width columns wide"
# The sections, in the order man-pages(7) gives them (DIAGNOSE where ERRORS would stand,
# WINDOWS where NOTES would stand, EINSCHRÄNKUNGEN for CAVEATS), and the path rule as a
# subsection of OPTIONEN.
expected_sections="NAME
ÜBERSICHT
BESCHREIBUNG
OPTIONEN
EXIT-STATUS
DIAGNOSE
UMGEBUNG
DATEIEN
WINDOWS
EINSCHRÄNKUNGEN
BEISPIELE
AUTOREN
FEHLER MELDEN
COPYRIGHT
SIEHE AUCH"
sections="$(sed '1d;$d' <<<"$rendered" | grep -E '^[^[:space:]]' || true)"
[[ "$sections" == "$expected_sections" ]] ||
  fail "manual page sections:"$'\n'"$sections"
subsections="$(sed -n '/^OPTIONEN$/,/^EXIT-STATUS$/p' <<<"$rendered" | grep -E '^   [^[:space:]]' || true)"
grep -qx '   Pfade mit Schrägstrich' <<<"$subsections" ||
  fail "manual page has no subsection Pfade mit Schrägstrich under OPTIONEN"

if ((failures)); then
  echo "== package checks: $failures failure(s)" >&2
  exit 1
fi
echo "== package checks passed: $(basename "$deb")"
