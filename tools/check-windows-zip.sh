#!/usr/bin/env bash
# Builds the Windows zip with tools/package-windows.sh and checks it (a step of
# tools/test.sh, after the Windows build and its tests, whose wine prefix it uses): the
# archive holds exactly the program, LIESMICH.txt, HANDBUCH.txt, LICENSE.txt and
# beispiel.txt; the texts end their lines in CR LF, and LIESMICH.txt, HANDBUCH.txt and the
# list start with a UTF-8 byte-order mark; HANDBUCH.txt is the manual page as plain text
# and LIESMICH.txt points to it; the .exe carries its manifest and imports only DLLs that
# come with Windows; and the unpacked .exe, run under wine on the zip's beispiel.txt,
# writes the same result file as the Linux build (first argument, default build/) on the
# same file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
release_build="${1:-$root/build}"
version="$(sed -n 's/^project(Lautdreher VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$(bash "$root/tools/package-windows.sh" "$root/build-package" | tail -n 1)"
[[ "$zip" == "$root/build-package/lautdreher-$version-win64.zip" ]] ||
  { echo "FAIL: tools/package-windows.sh named $zip" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/lautdreher-zip-XXXXXX")"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

echo "== Windows zip: $(basename "$zip")"
[[ -f "$zip" ]] || { echo "FAIL: $zip is missing" >&2; exit 1; }
contents="$(cmake -E tar tf "$zip" | sort)"
expected="HANDBUCH.txt
LICENSE.txt
LIESMICH.txt
beispiel.txt
lautdreher.exe"
[[ "$contents" == "$expected" ]] || fail "the zip holds:"$'\n'"$contents"
(cd "$work" && cmake -E tar xf "$zip")

for text in LIESMICH.txt HANDBUCH.txt LICENSE.txt beispiel.txt; do
  # Every line ends in CR LF: no LF without its CR.
  if [[ "$(tr -d '\r' <"$work/$text" | wc -c)" != "$(($(wc -c <"$work/$text") - $(wc -l <"$work/$text")))" ]]; then
    fail "$text has line ends other than CR LF"
  fi
done
# cmd's `type`, older editors and the ANSI code pages read the umlauts right only with a
# byte-order mark.
for text in LIESMICH.txt HANDBUCH.txt beispiel.txt; do
  [[ "$(head -c 3 "$work/$text" | od -An -tx1 | tr -d ' ')" == efbbbf ]] ||
    fail "$text does not start with a UTF-8 byte-order mark"
done
cmp -s <(tail -c +4 "$work/LIESMICH.txt" | tr -d '\r') "$root/packaging/LIESMICH.txt" ||
  fail "LIESMICH.txt is not packaging/LIESMICH.txt"
# The reference: the manual page as plain text (no overstrike, no escape sequences), with
# every section, the WINDOWS section among them; LIESMICH.txt names it.
handbook="$(tail -c +4 "$work/HANDBUCH.txt" | tr -d '\r')"
if grep -q $'[\b\e]' <<<"$handbook"; then fail "HANDBUCH.txt holds control characters"; fi
handbook_sections="$(grep -E '^[[:upper:]]' <<<"$handbook" | sed 1d | sed '$d' | tr '\n' ' ')"
man_sections="$(sed -n 's/^\.SH //p' "$root/docs/lautdreher.1" | tr -d '"' |
  sed 's/\\(:U/Ü/g; s/\\(:A/Ä/g' | tr '\n' ' ')"
[[ "$handbook_sections" == "$man_sections" ]] ||
  fail "HANDBUCH.txt sections: $handbook_sections (manual page: $man_sections)"
# The Windows rendering: the files and the first example are Windows', the quoting of /?
# for a shell is left out, and the shell examples that follow are marked as Linux's.
if grep -q '/usr/share/doc' <<<"$handbook"; then fail "HANDBUCH.txt names /usr/share/doc"; fi
if grep -q 'Suchmuster' <<<"$handbook"; then fail "HANDBUCH.txt tells to quote /? for a shell"; fi
grep -q '^ *C:\\Lautdreher>lautdreher beispiel\.txt beispiel\.out$' <<<"$handbook" &&
  grep -q '^ *lautdreher\.exe V1\.0 (GNU Windows)$' <<<"$handbook" ||
  fail "HANDBUCH.txt lacks the example run on Windows"
# Every shell prompt ("$ ") of the examples comes after the sentence that marks them.
awk '/^BEISPIELE/ { in_examples = 1 } /^AUTOREN/ { in_examples = 0 }
     { gsub(/ +/, " ") }
     in_examples && /Die folgenden Beispiele sind für die Shell unter Linux/ { marked = 1 }
     in_examples && /^ ?\$ / && !marked { unmarked = 1 }
     END { exit unmarked }' <<<"$handbook" ||
  fail "HANDBUCH.txt: a shell example before the mark that says it is Linux's"
grep -q 'HANDBUCH\.txt' "$work/LIESMICH.txt" || fail "LIESMICH.txt does not name HANDBUCH.txt"
if grep -q 'unter Linux)' "$work/LIESMICH.txt"; then fail "LIESMICH.txt points to Linux"; fi
cmp -s <(tail -c +4 "$work/beispiel.txt") "$root/data/beispiel.txt" ||
  fail "beispiel.txt is not the sample list"

# Only the DLLs that every Windows has: never the compiler's run-time libraries, which a
# Windows machine lacks.
imports="$(x86_64-w64-mingw32-objdump -p "$work/lautdreher.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:upper:]' '[:lower:]' | sort -u)"
[[ -n "$imports" ]] || fail "no imports found in lautdreher.exe"
while read -r dll; do
  case "$dll" in
    kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | shell32.dll | ole32.dll | \
      oleaut32.dll | ws2_32.dll | bcrypt.dll | api-ms-win-*.dll) ;;
    *) fail "lautdreher.exe imports $dll, which does not come with Windows" ;;
  esac
done <<<"$imports"
echo "imports: $(tr '\n' ' ' <<<"$imports")"
# The manifest: long paths and the supported Windows versions.
grep -q '<longPathAware [^>]*>true</longPathAware>' <(strings -a "$work/lautdreher.exe") ||
  fail "lautdreher.exe has no manifest declaring long paths"

# The unpacked program under wine against the Linux build, on the zip's own list.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX="$root/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The wine server keeps the descriptors it starts with: /dev/null, never a pipe of ours.
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wineserver -p </dev/null >/dev/null 2>&1 || true
mkdir -p "$WINEPREFIX"
[[ -f "$WINEPREFIX/system.reg" ]] || wine wineboot -i </dev/null >/dev/null 2>&1
mkdir "$work/linux"
cp "$work/beispiel.txt" "$work/linux/"
(cd "$work/linux" && "$release_build/app/lautdreher" beispiel.txt beispiel.out >/dev/null </dev/null)
(cd "$work" && timeout 300 wine ./lautdreher.exe beispiel.txt beispiel.out >transcript 2>&1 </dev/null) ||
  fail "lautdreher.exe under wine: status $? ($(tr -d '\r' <"$work/transcript" | tail -n 3))"
cmp -s "$work/beispiel.out" "$work/linux/beispiel.out" ||
  fail "the result of lautdreher.exe differs from the Linux build's"
grep -aq 'Gefunden: 6' "$work/beispiel.out" 2>/dev/null || fail "the result does not show 6 pairs"

if ((failures)); then
  echo "== Windows zip: $failures failure(s)" >&2
  exit 1
fi
echo "== Windows zip checks passed"
