#!/usr/bin/env bash
# End-to-end tests of lautdreher.exe under wine, with standard output redirected to a file:
# transcripts, result file bytes and exit status, as a user of the Windows build sees them.
# Usage: windows_e2e.sh LAUTDREHER_EXE [LINUX_BINARY]
# With the Linux build's binary, the result files of inputs with a byte-order mark are also
# compared with that build's byte for byte. Expects the wine environment that
# tools/test-windows.sh sets up (prefix, locale, a running wineserver).
set -uo pipefail
exe="$(realpath "$1")"
linux="${2:+$(realpath "$2")}"
if [[ -n "$linux" && ! -x "$linux" ]]; then
  echo "note: no Linux build at $linux; comparing with the expected bytes only"
  linux=""
fi

work="$(mktemp -d)"
mapped_drive=""  # a drive letter this script maps in the prefix, removed at the end
other_disk=""    # a folder on another file system than $work, removed at the end
trap 'rm -rf "$work"; if [[ -n "$mapped_drive" ]]; then rm -f "$mapped_drive"; fi
      if [[ -n "$other_disk" ]]; then rm -rf "$other_disk"; fi' EXIT
passed=0
failed=0
current=""

start() {
  current="$1"
  dir="$work/$current"
  mkdir -p "$dir"
}
ok() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAILED: $current: $1"
  shift
  for f in "$@"; do
    echo "--- $f:"
    if [[ -f "$f" ]]; then od -c "$f" | head -20; else echo "(missing)"; fi
  done
}

# Runs the .exe in $dir with the given arguments; standard output and error go to files
# next to the case folder, the exit status to $status.
# Now and then (about one start in a thousand here) wine ends a start with status 1 before
# the program has written anything, where the program always writes its banner first: such
# a start is made once more, and what it left on standard error is shown in the log.
run_exe() {
  (cd "$dir" && wine "$exe" "$@" >"$dir.out" 2>"$dir.err")
  status=$?
  if [[ "$status" == 1 && ! -s "$dir.out" ]]; then
    echo "note: $current: a start without any output (status 1), made again; it wrote:"
    od -c "$dir.err" | head -5
    (cd "$dir" && wine "$exe" "$@" >"$dir.out" 2>"$dir.err")
    status=$?
  fi
}
# The same under another locale: wine derives the Windows user locale from it.
run_exe_in() {
  local locale="$1"
  shift
  (cd "$dir" && LANG="$locale" LC_ALL="$locale" wine "$exe" "$@" >"$dir.out" 2>"$dir.err")
  status=$?
}
# run_linux [SWITCH...] INPUT OUTPUT
run_linux() {
  mkdir -p "$dir.linux"
  cp "$dir/${@: -2:1}" "$dir.linux/"
  (cd "$dir.linux" && LC_ALL=C.UTF-8 "$linux" "$@" >"$dir.linux.out" 2>/dev/null)
}

# expect_bytes NAME FILE PRINTF-FORMAT: the file holds exactly these bytes.
expect_bytes() {
  printf "$3" >"$dir.expected"
  if [[ -f "$2" ]] && cmp -s "$dir.expected" "$2"; then ok; else fail "$1" "$dir.expected" "$2"; fi
}
# expect_transcript TEXT: standard output after the banner is TEXT (UTF-8 here; the .exe
# writes redirected output in the ANSI code page, 1252 under wine), with CR LF line ends.
expect_transcript() {
  printf '%s' "$1" | sed 's/$/\r/' | iconv -f UTF-8 -t CP1252 >"$dir.expected"
  tail -n +6 "$dir.out" >"$dir.after-banner"
  if cmp -s "$dir.expected" "$dir.after-banner"; then ok; else
    fail "transcript" "$dir.expected" "$dir.after-banner"
  fi
}
expect_status() {
  if [[ "$status" == "$1" ]]; then ok; else fail "exit status $status, expected $1" "$dir.out" "$dir.err"; fi
}
expect_missing() {
  if [[ ! -e "$dir/$1" ]]; then ok; else fail "$1 exists"; fi
}
# expect_reason LINE: standard error holds this line (UTF-8 here; the .exe writes it in the
# ANSI code page).
expect_reason() {
  if iconv -f CP1252 -t UTF-8 "$dir.err" | tr -d '\r' | grep -qxF -- "$1"; then ok; else
    fail "line on standard error: $1" "$dir.err"
  fi
}
# expect_words PREFIX: standard error has a line PREFIX + a reason in words, as the system
# words it in this wine (letters, blanks, stops; never a bare number).
expect_words() {
  local line
  line="$(iconv -f CP1252 -t UTF-8 "$dir.err" | tr -d '\r' | grep -F -- "$1" | head -n 1)"
  if [[ -n "$line" && "${line#"$1"}" =~ ^[[:alpha:]][[:alpha:][:space:].,-]*$ ]]; then ok; else
    fail "a reason in words after: $1" "$dir.err"
  fi
}
# expect_entries FOLDER "NAME NAME ": the folder holds exactly these entries.
expect_entries() {
  local entries
  entries="$(cd "$1" && ls -A | tr '\n' ' ')"
  if [[ "$entries" == "$2" ]]; then ok; else fail "entries of ${1#"$work/"}: $entries"; fi
}
# attributes NAME: the attribute letters (A, H, R, S) wine's attrib shows for $dir/NAME.
attributes() {
  (cd "$dir" && wine attrib "$1" 2>/dev/null) | tr -d '\r' | sed -E 's/[A-Za-z]:\\.*//; s/ //g'
}
# same_as_linux [SWITCH...] INPUT OUTPUT: the Linux build writes the same result file bytes.
same_as_linux() {
  [[ -n "$linux" ]] || return 0
  local output="${@: -1}"
  run_linux "$@"
  if cmp -s "$dir/$output" "$dir.linux/$output"; then ok; else
    fail "result differs from the Linux build's" "$dir/$output" "$dir.linux/$output"
  fi
}

start banner
run_exe
expect_status 2  # no file names: the help comes as a refusal
head -n 5 "$dir.out" >"$dir.banner"
expect_bytes "banner" "$dir.banner" '\r\nlautdreher.exe V1.0 (GNU Windows)\r\nLautdreher-Entwicklerteam, Lautdreher-Projekt 2019\r\n    E-Mail: lautdreher@example.org, Internet: https://lautdreher.example.org\r\n\r\n'

start pairs-utf8
printf '\xEF\xBB\xBFRabe\r\nReba\r\nHaus\r\nOber\r\nEbor\r\nLAGER\r\nlegar\r\nBett\r\n\xC3\x96le\r\nEl\xC3\xB6\r\n' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_transcript 'Indatei: "w.txt"
Outdatei: "w.out"

Lade Indatei "w.txt"...OK.
Suche Wörter...0,00%0.00% (0)OK.
Speichere Outdatei "w.out"...OK.

Analysiert: 10 | Gefunden: 4
'
expect_bytes "result" "$dir/w.out" '\xEF\xBB\xBFEbor \t Ober\r\nEl\xC3\xB6 \t \xC3\x96le\r\nLAGER \t LEGAR\r\nRabe \t Reba\r\n\r\nAnalysiert: 10 | Gefunden: 4\r\n'
same_as_linux w.txt w.out

start pairs-utf16le
printf '\xFF\xFER\0a\0b\0e\0\n\0R\0e\0b\0a\0\n\0\xD6\0l\0e\0\r\0E\0l\0\xF6\0' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" '\xFF\xFEE\0l\0\xF6\0 \0\t\0 \0\xD6\0l\0e\0\r\0\n\0R\0a\0b\0e\0 \0\t\0 \0R\0e\0b\0a\0\r\0\n\0\r\0\n\0A\0n\0a\0l\0y\0s\0i\0e\0r\0t\0:\0 \0004\0 \0|\0 \0G\0e\0f\0u\0n\0d\0e\0n\0:\0 \0002\0\r\0\n\0'
same_as_linux w.txt w.out

start pairs-utf16be
printf '\xFE\xFF\0R\0a\0b\0e\0\n\0R\0e\0b\0a' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" '\xFE\xFF\0R\0a\0b\0e\0 \0\t\0 \0R\0e\0b\0a\0\r\0\n\0\r\0\n\0A\0n\0a\0l\0y\0s\0i\0e\0r\0t\0:\0 \0002\0 \0|\0 \0G\0e\0f\0u\0n\0d\0e\0n\0:\0 \0001\0\r\0\n'
same_as_linux w.txt w.out

# The bundled sample list, given a mark so that both builds read it as UTF-8.
start sample-list-with-mark
{ printf '\xEF\xBB\xBF'; cat "$(dirname "$0")/../data/beispiel.txt"; } >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
if grep -aq 'Analysiert: 47 | Gefunden: 6' "$dir/w.out"; then ok; else fail "summary" "$dir/w.out"; fi
same_as_linux w.txt w.out

# Twenty thousand short words of letters, umlauts and their capitals, many equal but for
# case: the two collations agree on such words, so sort ties, lookups and the lines kept
# come out the same, byte for byte.
start generated-list-with-mark
awk 'BEGIN {
  srand(11); n = split("a e o u ä ö ü b k r t A E Ä Ö B K R", c, " "); printf "\xEF\xBB\xBF"
  for (i = 0; i < 20000; i++) {
    w = ""; len = 3 + int(rand() * 2)
    for (k = 0; k < len; k++) w = w c[1 + int(rand() * n)]
    printf "%s\r\n", w
  }
}' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
if grep -aq 'Analysiert: 20.000 | Gefunden: [1-9]' "$dir/w.out"; then ok; else
  fail "summary" "$dir/w.out"
fi
same_as_linux w.txt w.out

# Without a mark the word list is read in the ANSI code page, 1252 under wine, and the
# result is written back in it without a mark. (The Linux build reads the same bytes in
# its locale's character set, UTF-8 here: its result differs by design.)
start no-mark-is-ansi
printf '\xD6le\r\nEl\xF6\r\nK\xE4the\r\n' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'El\xF6 \t \xD6le\r\n\r\nAnalysiert: 3 | Gefunden: 1\r\n'

# The Windows word sort sets the apostrophe aside: Re'ba sorts after Reb, whose ordinal
# comparison with the swapped word Re'ba stops the lookup before it. The Linux collation
# sorts the apostrophe before the letters and finds the pair.
start apostrophe-collation
printf "\xEF\xBB\xBFRa'be\r\nRe'ba\r\nReb\r\n" >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" '\xEF\xBB\xBFAnalysiert: 3 | Gefunden: 0\r\n'
if [[ -n "$linux" ]]; then
  run_linux w.txt w.out
  printf "\xEF\xBB\xBFRa'be \t Re'ba\r\n\r\nAnalysiert: 3 | Gefunden: 1\r\n" >"$dir.expected-linux"
  if cmp -s "$dir.expected-linux" "$dir.linux/w.out"; then ok; else
    fail "Linux result" "$dir.expected-linux" "$dir.linux/w.out"
  fi
fi

# The switch /A (or /a, also after the file names) runs the complete search: Kater finds
# Ketar behind Käthe, where the default lookup stops. The default run keeps its result.
for args in "w.txt w.out" "/A w.txt w.out" "/a w.txt w.out" "w.txt w.out /a"; do
  start "complete-search-${args//[ \/?]/_}"
  printf '\xEF\xBB\xBFKetar\r\nK\xC3\xA4the\r\nKater\r\nRabe\r\nReba\r\n' >"$dir/w.txt"
  read -ra argv <<<"$args"  # split at blanks, no file-name expansion of /?
  run_exe "${argv[@]}"
  expect_status 0
  if [[ "$args" == "w.txt w.out" ]]; then
    expect_bytes "result" "$dir/w.out" '\xEF\xBB\xBFRabe \t Reba\r\n\r\nAnalysiert: 5 | Gefunden: 1\r\n'
  else
    expect_bytes "result" "$dir/w.out" '\xEF\xBB\xBFKater \t Ketar\r\nRabe \t Reba\r\n\r\nAnalysiert: 5 | Gefunden: 2\r\n'
    expect_transcript 'Indatei: "w.txt"
Outdatei: "w.out"

Lade Indatei "w.txt"...OK.
Suche Wörter...0,00%0.00% (0)100.00% (2)OK.
Speichere Outdatei "w.out"...OK.

Analysiert: 5 | Gefunden: 2
'
  fi
done

# The complete search also takes a partner above its word that does not qualify itself
# (eu, au, äu are excluded pairs); the default run finds none of these three.
start complete-search-partner-above
printf '\xEF\xBB\xBFblues\r\nbleus\r\nBua\r\nBau\r\nBu\xC3\xA4r\r\nB\xC3\xA4ur\r\nRabe\r\nReba\r\n' >"$dir/w.txt"
run_exe /A w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" '\xEF\xBB\xBFblues \t bleus\r\nBua \t Bau\r\nBu\xC3\xA4r \t B\xC3\xA4ur\r\nRabe \t Reba\r\n\r\nAnalysiert: 8 | Gefunden: 4\r\n'
same_as_linux /A w.txt w.out
run_exe w.txt w.out
expect_status 0
expect_bytes "default result" "$dir/w.out" '\xEF\xBB\xBFRabe \t Reba\r\n\r\nAnalysiert: 8 | Gefunden: 1\r\n'
same_as_linux w.txt w.out

# The decimal separator of the progress figure is the user locale's.
start german-user-locale
printf 'Rabe\nReba\n' >"$dir/w.txt"
run_exe_in de_DE.UTF-8 w.txt w.out
expect_status 0
grep -a '^Suche' "$dir.out" >"$dir.search-line"
expect_bytes "search line" "$dir.search-line" 'Suche W\xF6rter...0,00%%0,00%% (0)OK.\r\n'

start load-failure
printf '\xEF\xBB\xBFRabe\n\xC3\x28\n' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 1
expect_transcript 'Indatei: "w.txt"
Outdatei: "w.out"

Lade Indatei "w.txt"...Fehler!
Es trat ein Fehler beim Laden der Indatei "w.txt" auf!
'
expect_missing w.out
expect_reason 'lautdreher: Indatei "w.txt": Ungültige UTF-8-Bytefolge'

# Reasons on standard error are words, never a bare number: the program's own sentence
# where it has one, else the system's text in the user's language.
start reason-list-too-large
truncate -s 2G "$dir/big.txt"  # sparse: no disk space taken
run_exe big.txt w.out
expect_status 1
expect_reason 'lautdreher: Indatei "big.txt": Die Datei ist 2 GiB groß oder größer'
expect_missing w.out
rm -f "$dir/big.txt"

start reason-reader-gone
printf 'Rabe\nReba\n' >"$dir/w.txt"
# The reader has long gone when the result is written, after the program's start.
(cd "$dir" && { wine "$exe" w.txt - 2>"$dir.err"; echo "$?" >"$dir.status"; } | :)
status="$(cat "$dir.status")"
# Quietly, as any filter whose reader went: status 1 and one line, below the console's.
expect_status 1
expect_reason 'lautdreher: Standardausgabe geschlossen (Datenübergabe unterbrochen)'

start reason-full-standard-output
printf 'Rabe\nReba\n' >"$dir/w.txt"
(cd "$dir" && wine "$exe" w.txt - >/dev/full 2>"$dir.err")
status=$?
expect_status 1
expect_words 'lautdreher: Outdatei "-": '
# The same in German: the system's text in the user's language.
(cd "$dir" && LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 wine "$exe" w.txt - >/dev/full 2>"$dir.err")
expect_reason 'lautdreher: Outdatei "-": Datenträger voll.'

start reason-closed-standard-input
(cd "$dir" && wine "$exe" - w.out <&- >"$dir.out" 2>"$dir.err")
status=$?
expect_status 1
expect_words 'lautdreher: Indatei "-": '
expect_missing w.out

# A UTF-8 list without a mark is read in the ANSI code page (1252 here): the warning
# advises a byte-order mark, since no setting of the session changes that code page.
start utf8-list-advice
printf 'K\xC3\xA4se\r\nR\xC3\xBCbe\r\n' >"$dir/w.txt"
run_exe w.txt w.out
expect_status 0
expect_reason 'lautdreher: Warnung: Die Indatei "w.txt" sieht nach UTF-8 aus, Windows liest sie aber in der ANSI-Codepage 1252; Umlaute werden falsch gelesen. Abhilfe: die Liste mit Byte-Order-Mark speichern, als UTF-8 mit BOM oder als UTF-16.'

# A result in a folder that does not exist is refused before the list is loaded.
start output-folder-missing
printf 'Rabe\nReba\n' >"$dir/w.txt"
run_exe w.txt 'fehlt\w.out'
expect_status 2
expect_transcript 'Der Ordner der Outdatei "fehlt\w.out" existiert nicht!
'
expect_missing fehlt
# The result replaces an earlier file whole, through a temporary file that is gone
# afterwards; the reason for a failed save goes to standard error.
start replace-whole
printf 'Rabe\nReba\n' >"$dir/w.txt"
printf 'alte Ergebnisse\r\n' >"$dir/w.out"
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
entries="$(cd "$dir" && ls -A | tr '\n' ' ')"
if [[ "$entries" == "w.out w.txt " ]]; then ok; else fail "files left: $entries"; fi
# A full disk (a small tmpfs, where the tests run as root): the save fails, the earlier
# file is as it was and no temporary file is left.
start save-failure-keeps-earlier-file
mkdir -p "$dir/disk"
if mount -t tmpfs -o size=64k tmpfs "$dir/disk" 2>/dev/null; then
  awk 'BEGIN { for (i = 0; i < 3000; i++) printf "Rabe%d\nReba%d\n", i, i }' >"$dir/w.txt"
  printf 'alte Ergebnisse\r\n' >"$dir/disk/w.out"
  head -c 16384 /dev/zero >"$dir/disk/filler"
  run_exe w.txt 'disk\w.out'
  expect_status 1
  tail -n 2 "$dir.out" >"$dir.tail"
  expect_bytes "transcript end" "$dir.tail" 'Speichere Outdatei "disk\\w.out"...Fehler!\r\nEs trat ein Fehler beim Speichern der Outdatei "disk\\w.out" auf!\r\n'
  if grep -aq '^lautdreher: Outdatei "disk\\w.out": ' "$dir.err"; then ok; else fail "reason" "$dir.err"; fi
  expect_bytes "earlier file" "$dir/disk/w.out" 'alte Ergebnisse\r\n'
  entries="$(cd "$dir/disk" && ls -A | tr '\n' ' ')"
  if [[ "$entries" == "filler w.out " ]]; then ok; else fail "files left: $entries"; fi
  umount "$dir/disk"
else
  echo "skipped: no tmpfs can be mounted here"
fi
# A hard-linked result is written in place; on a full drive (a small tmpfs) the room for
# the new result is made before the old bytes are touched, so the save fails with the
# earlier result whole under both names, and nothing else is left.
start full-drive-keeps-in-place-result
mkdir -p "$dir/disk"
if mount -t tmpfs -o size=64k tmpfs "$dir/disk" 2>/dev/null; then
  awk 'BEGIN { for (i = 0; i < 3000; i++) printf "Rabe%d\nReba%d\n", i, i }' >"$dir/w.txt"
  printf 'alte Ergebnisse\r\n' >"$dir/disk/w.out"
  ln "$dir/disk/w.out" "$dir/disk/link.out"
  head -c 16384 /dev/zero >"$dir/disk/filler"
  run_exe w.txt 'disk\w.out'
  expect_status 1
  expect_words 'lautdreher: Outdatei "disk\w.out": '
  expect_bytes "earlier file" "$dir/disk/w.out" 'alte Ergebnisse\r\n'
  expect_bytes "its other name" "$dir/disk/link.out" 'alte Ergebnisse\r\n'
  expect_entries "$dir/disk" "filler link.out w.out "
  # With room, a smaller result is written in place: both names show it.
  awk 'BEGIN { for (i = 0; i < 1000; i++) printf "Rabe%d\nReba%d\n", i, i }' >"$dir/w.txt"
  run_exe w.txt 'disk\w.out'
  expect_status 0
  if grep -aq 'Gefunden: 1.000' "$dir/disk/link.out"; then ok; else fail "in place" "$dir/disk/link.out"; fi
  expect_entries "$dir/disk" "filler link.out w.out "
  umount "$dir/disk"
else
  echo "skipped: $current: no tmpfs can be mounted here"
fi

# Result names up to the limit of one name (255 characters): the temporary file's name
# does not grow with the result's, so a new result and a replaced one are both saved, and
# nothing else is left in the folder.
for length in 222 255; do
  start "long-result-name-$length"
  name="$(printf "%$((length - 4))s" '' | tr ' ' e).txt"
  printf 'Rabe\nReba\n' >"$dir/w.txt"
  for round in new replaced; do
    run_exe w.txt "$name"
    expect_status 0
    expect_bytes "$round result" "$dir/$name" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
    expect_entries "$dir" "$name w.txt "
  done
done

# A folder whose full path passes 260 characters: the list is read from it and the result
# saved and replaced there. (Wine has no MAX_PATH limit of its own; on Windows this needs
# the manifest's longPathAware or the \\?\ paths the program uses.)
start long-full-path
deep="$dir/$(printf '%100s' '' | tr ' ' a)/$(printf '%100s' '' | tr ' ' b)/$(printf '%60s' '' | tr ' ' c)"
mkdir -p "$deep"
printf 'Rabe\nReba\n' >"$deep/w.txt"
wdeep="$(printf '%s' "${deep#"$dir/"}" | tr / '\\')"
for round in new replaced; do
  run_exe "$wdeep\w.txt" "$wdeep\w.out"
  expect_status 0
  expect_bytes "$round result" "$deep/w.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
  expect_entries "$deep" "w.out w.txt "
done

# The .exe carries a manifest that declares long paths and the supported Windows versions
# (10 and 11 among them), and version information.
start manifest-and-version
strings -a "$exe" >"$dir.strings"
if grep -q '<longPathAware [^>]*>true</longPathAware>' "$dir.strings" &&
  grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "$dir.strings" &&
  grep -q 'requestedExecutionLevel level="asInvoker"' "$dir.strings"; then ok; else
  fail "manifest" "$dir.strings"
fi
strings -a -el "$exe" >"$dir.wide-strings"
if grep -qx 'ProductVersion' "$dir.wide-strings" && grep -qx 'OriginalFilename' "$dir.wide-strings" &&
  grep -qx 'lautdreher.exe' "$dir.wide-strings"; then ok; else
  fail "version information" "$dir.wide-strings"
fi

# What the system keeps with a file besides its bytes stays: a hidden system file is
# replaced and stays hidden and a system file.
start hidden-result
printf 'Rabe\nReba\n' >"$dir/w.txt"
printf 'alte Ergebnisse\r\n' >"$dir/w.out"
(cd "$dir" && wine attrib +h w.out && wine attrib +s w.out) >/dev/null 2>&1
run_exe w.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
if [[ "$(attributes w.out)" == *S*H* ]]; then ok; else fail "attributes: $(attributes w.out)"; fi
expect_entries "$dir" "w.out w.txt "

# A read-only result is refused like a file the user may not write on Linux: status 1,
# the file as it was, the reason in words; no temporary file is left.
start read-only-result
printf 'Rabe\nReba\n' >"$dir/w.txt"
printf 'alte Ergebnisse\r\n' >"$dir/w.out"
(cd "$dir" && wine attrib +r w.out) >/dev/null 2>&1
run_exe w.txt w.out
expect_status 1
tail -n 2 "$dir.out" >"$dir.tail"
expect_bytes "transcript end" "$dir.tail" 'Speichere Outdatei "w.out"...Fehler!\r\nEs trat ein Fehler beim Speichern der Outdatei "w.out" auf!\r\n'
expect_reason 'lautdreher: Outdatei "w.out": Die Datei ist schreibgeschützt'
# The reason's line ends in CR LF, as the transcript's lines do.
expect_bytes "standard error" "$dir.err" 'lautdreher: Outdatei "w.out": Die Datei ist schreibgesch\xfctzt\r\n'
expect_bytes "earlier file" "$dir/w.out" 'alte Ergebnisse\r\n'
if [[ "$(attributes w.out)" == *R* ]]; then ok; else fail "attributes: $(attributes w.out)"; fi
expect_entries "$dir" "w.out w.txt "

# A drive-relative name on a second drive: T: is mapped in the prefix to a folder on
# another file system (a rename from the current folder to there fails), the current
# folder is on Z:. The result lands in the current folder of T: (its root) and its
# temporary file is made there too; a second run replaces it there.
start drive-relative-name
drive="${WINEPREFIX:-$HOME/.wine}/dosdevices/t:"
other_disk="$(mktemp -d -p /dev/shm 2>/dev/null)"
if [[ -n "$other_disk" && "$(stat -c %d "$other_disk")" == "$(stat -c %d "$work")" ]]; then
  echo "note: $current: /dev/shm is on the file system of $work; T: is a folder there"
fi
if [[ -e "$drive" || -L "$drive" ]]; then
  echo "skipped: $current: the prefix has a drive T: already"
else
  laufwerk="${other_disk:-$dir/laufwerk}"
  mkdir -p "$laufwerk"
  ln -s "$laufwerk" "$drive" && mapped_drive="$drive"
  printf 'Rabe\nReba\n' >"$dir/w.txt"
  run_exe w.txt T:dz.out
  expect_status 0
  expect_bytes "result" "$laufwerk/dz.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
  printf 'Ober\nEbor\n' >"$dir/w.txt"
  run_exe w.txt T:dz.out
  expect_status 0
  expect_bytes "replaced result" "$laufwerk/dz.out" 'Ebor \t Ober\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
  expect_entries "$laufwerk" "dz.out "
  expect_entries "$dir" "$([[ -z "$other_disk" ]] && echo "laufwerk ")w.txt "
  rm -f "$drive"
  mapped_drive=""
fi

# Devices are written directly, as /dev/null on Linux: NUL in its spellings takes the
# result, nothing is created in the folder, and nothing needs a warning.
for name in NUL nul: '\\.\NUL'; do
  start "device-output-${name//[^A-Za-z]/_}"
  printf 'Rabe\nReba\n' >"$dir/w.txt"
  run_exe w.txt "$name"
  expect_status 0
  expect_transcript "Indatei: \"w.txt\"
Outdatei: \"$name\"

Lade Indatei \"w.txt\"...OK.
Suche Wörter...0,00%0.00% (0)OK.
Speichere Outdatei \"$name\"...OK.

Analysiert: 2 | Gefunden: 1
"
  expect_entries "$dir" "w.txt "
  if [[ ! -s "$dir.err" ]]; then ok; else fail "standard error" "$dir.err"; fi
done
# A device as word list is read as such: an empty list.
start device-input
run_exe '\\.\NUL' w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'Analysiert: 0 | Gefunden: 0\r\n'
if [[ ! -s "$dir.err" ]]; then ok; else fail "standard error" "$dir.err"; fi
# Wine, like older Windows versions, maps a reserved name with an extension to the
# device as well: the user, who gave a file name, is told.
start device-behind-file-names
printf 'Rabe\nReba\n' >"$dir/w.txt"
run_exe nul.txt w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'Analysiert: 0 | Gefunden: 0\r\n'
expect_reason 'lautdreher: Warnung: Windows liest die Indatei "nul.txt" vom Gerät \\.\nul, nicht aus einer Datei; die Liste ist leer.'
run_exe w.txt nul.txt
expect_status 0
expect_reason 'lautdreher: Warnung: Windows schreibt die Outdatei "nul.txt" auf das Gerät \\.\nul, nicht in eine Datei.'
expect_entries "$dir" "w.out w.txt "

# Umlauts and blanks in names reach the program whole through the raw command line.
start names-with-umlauts-and-blanks
printf '\xEF\xBB\xBFRabe\nReba\n' >"$dir/Wörter.txt"
run_exe Wörter.txt 'Paare ä.out'
expect_status 0
expect_bytes "result" "$dir/Paare ä.out" '\xEF\xBB\xBFRabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

start full-standard-output
printf 'Rabe\nReba\n' >"$dir/w.txt"
(cd "$dir" && wine "$exe" w.txt w.out >/dev/full 2>"$dir.err")
status=$?
expect_status 1
# The top-level report: the system's number, the line ended by CR LF as on Windows.
expect_bytes "report" "$dir.err" 'Laufzeitfehler: EInOutError: E/A-Fehler 112\r\n'

# The command-line checks. "/" is only ever a switch character here: a name written with
# forward slashes is cut into switches even when it names a file (the Linux build keeps
# such a name whole).
help='Findet in einer Liste alle Wörter, welche genau zwei unterschiedliche Vokale
enthalten. Anschließend werden die Vokale vertauscht und das neue Wort wird in
der Liste gesucht. Alle gefundenen Wörter werden in die Outdatei gespeichert.

Syntax: lautdreher.exe [/A] [/T] <Indatei> <Outdatei> [/?|/H]

Indatei     =  Einzulesende Datei mit Wörtern.
Outdatei    =  Zu erstellende Datei mit übereinstimmenden Wörtern.
/? oder /H  =  Zeigt diese Hilfe.
/A          =  Findet alle Paare (vollständige Suche).
/T          =  Schreibt nur die Paare (Wort TAB Partner, für Skripte).

Beispiel: lautdreher.exe words.txt words.out

'
# command_line_case NAME TRANSCRIPT ARGS...: run in a folder holding w.txt (two words),
# leer.txt (empty), the folder sub with sub/w.txt; nothing may be created there.
command_line_case() {
  start "$1"
  local transcript="$2"
  shift 2
  printf 'Rabe\r\nReba\r\n' >"$dir/w.txt"
  : >"$dir/leer.txt"
  mkdir -p "$dir/sub"
  printf 'Rabe\r\n' >"$dir/sub/w.txt"
  run_exe "$@"
  # The help asked for ends with 0, every refusal with 2.
  if [[ "$transcript" == "$help" ]]; then expect_status 0; else expect_status 2; fi
  expect_transcript "$transcript"
  local entries
  entries="$(cd "$dir" && find . | sort | tr '\n' ' ')"
  if [[ "$entries" == ". ./leer.txt ./sub ./sub/w.txt ./w.txt " ]]; then ok; else
    fail "files created: $entries"
  fi
}
command_line_case help-question "$help" /?
command_line_case help-h-lower "$help" /h
command_line_case help-first-switch-decides "$help" /H w.txt w.out /x
command_line_case help-before-complete-switch "$help" /? /A
command_line_case help-after-complete-switch "$help" /A /? w.txt w.out
command_line_case unknown-after-complete-switch "${help}Der Parameter \"/X\" existiert nicht!
" /A /x /T w.txt w.out
command_line_case complete-switch-needs-two-files "${help}Es muss In- und Outdatei angegeben werden!
" /A w.txt
command_line_case complete-switch-input-missing 'Die Indatei "fehlt.txt" existiert nicht!
' /a fehlt.txt w.out
command_line_case no-arguments "${help}Es muss In- und Outdatei angegeben werden!
"
command_line_case three-files "${help}Es muss In- und Outdatei angegeben werden!
" w.txt a.out b.out
command_line_case unknown-switch "${help}Der Parameter \"/X\" existiert nicht!
" w.txt w.out /x
command_line_case forward-slashes-are-switches "${help}Der Parameter \"/Daten\" existiert nicht!
" C:/daten/w.txt w.out
command_line_case relative-forward-slash "${help}Der Parameter \"/W.txt\" existiert nicht!
" sub/w.txt w.out
command_line_case input-missing 'Die Indatei "fehlt.txt" existiert nicht!
' fehlt.txt w.out
command_line_case folder-as-input 'Die Indatei "sub" ist ein Ordner!
' sub w.out
command_line_case same-name-other-case 'In- und Outdatei dürfen nicht denselben Namen haben!
' w.txt .\\W.TXT
command_line_case same-name-through-dotdot 'In- und Outdatei dürfen nicht denselben Namen haben!
' w.txt 'sub\..\w.txt'
command_line_case empty-input 'Die Indatei "leer.txt" ist leer!
' leer.txt w.out

# An output name that leads to the input file through a hard link: the same file.
start same-file-through-hard-link
printf 'Rabe\r\nReba\r\n' >"$dir/w.txt"
ln "$dir/w.txt" "$dir/hard.txt"
run_exe w.txt hard.txt
expect_status 2
expect_transcript 'In- und Outdatei dürfen nicht denselben Namen haben!
'
expect_bytes "input untouched" "$dir/w.txt" 'Rabe\r\nReba\r\n'

start backslash-paths-run
mkdir -p "$dir/daten"
printf '\xEF\xBB\xBFRabe\nReba\n' >"$dir/daten/w.txt"
run_exe 'daten\w.txt' 'daten\w.out'
expect_status 0
expect_bytes "result" "$dir/daten/w.out" '\xEF\xBB\xBFRabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

# With descriptor 1 closed, wine hands the program a handle that cannot be written (the
# system's code 6, where Windows itself reports no handle and the writer gives 105): the
# first output fails, the report goes to standard error, and no file is touched.
start closed-standard-output
printf 'Rabe\nReba\n' >"$dir/w.txt"
(cd "$dir" && wine "$exe" w.txt w.out >&- 2>"$dir.err")
status=$?
expect_status 1
if grep -Eq $'EInOutError: E/A-Fehler (6|105)\r?$' "$dir.err"; then ok; else fail "report" "$dir.err"; fi
expect_missing w.out

# Pipelines: "-" names standard input and standard output; with the result on standard
# output the console goes to standard error. Lists without a mark are in the ANSI code
# page here, and so are their results (no mark). /T writes the pairs alone, in UTF-8 with LF,
# the same bytes as the Linux build under a UTF-8 locale.
start result-to-standard-output
printf 'Rabe\nReba\n' >"$dir/w.txt"
run_exe w.txt -
expect_status 0
expect_bytes "result" "$dir.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'
tail -n 3 "$dir.err" >"$dir.err-tail"
expect_bytes "console on standard error" "$dir.err-tail" 'Speichere Outdatei "-"...OK.\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

# An output name that is the file standard output goes to counts as "-".
start output-is-the-redirected-standard-output
printf 'Rabe\nReba\n' >"$dir/w.txt"
(cd "$dir" && wine "$exe" w.txt cap.txt >cap.txt 2>"$dir.err")
status=$?
expect_status 0
expect_bytes "result alone" "$dir/cap.txt" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

start list-from-standard-input
printf 'Rabe\nReba\n' >"$dir/w.txt"
(cd "$dir" && wine "$exe" - w.out <w.txt >"$dir.out" 2>"$dir.err")
status=$?
expect_status 0
expect_transcript 'Indatei: "-"
Outdatei: "w.out"

Lade Indatei "-"...OK.
Suche Wörter...0,00%0.00% (0)OK.
Speichere Outdatei "w.out"...OK.

Analysiert: 2 | Gefunden: 1
'
expect_bytes "result" "$dir/w.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

start plain-result-both-streams
printf '\xFF\xFEK\0a\0t\0e\0r\0\n\0K\0\xE4\0t\0h\0e\0\n\0K\0e\0t\0a\0r\0\n\0R\0a\0b\0e\0\n\0R\0E\0B\0A\0\n\0' >"$dir/w.txt"
(cd "$dir" && wine "$exe" /T /A - - <w.txt >"$dir.out" 2>"$dir.err")
status=$?
expect_status 0
expect_bytes "plain result" "$dir.out" 'Kater\tKetar\nRabe\tREBA\n'
if [[ -n "$linux" ]]; then
  (cd "$dir" && LC_ALL=C.UTF-8 "$linux" /A /T w.txt - <w.txt >"$dir.linux.out" 2>/dev/null)
  if cmp -s "$dir.out" "$dir.linux.out"; then ok; else
    fail "plain result differs from the Linux build's" "$dir.out" "$dir.linux.out"
  fi
fi

start plain-result-in-the-ansi-code-page-setup
printf 'T\xE4\x62u\nTub\xE4\n' >"$dir/w.txt"
run_exe /T w.txt w.out
expect_status 0
expect_bytes "plain result in UTF-8" "$dir/w.out" 'T\xC3\xA4\x62u\tTub\xC3\xA4\n'

start version
run_exe --version
expect_status 0
expect_bytes "banner lines" "$dir.out" 'lautdreher.exe V1.0 (GNU Windows)\r\nLautdreher-Entwicklerteam, Lautdreher-Projekt 2019\r\n    E-Mail: lautdreher@example.org, Internet: https://lautdreher.example.org\r\n'

start help-long-option
run_exe --help
expect_status 0
expect_transcript "$help"

start unknown-option
run_exe -x w.txt w.out
expect_status 2
expect_transcript "${help}Der Parameter \"-x\" existiert nicht!
"

start file-named-like-an-option
printf 'Rabe\nReba\n' >"$dir/-A"
run_exe -- -A w.out
expect_status 0
expect_bytes "result" "$dir/w.out" 'Rabe \t Reba\r\n\r\nAnalysiert: 2 | Gefunden: 1\r\n'

echo "$passed passed, $failed failed"
((failed == 0))
