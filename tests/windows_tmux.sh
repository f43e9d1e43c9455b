#!/usr/bin/env bash
# Smoke test of lautdreher.exe on a real console: wine inside a tmux pane. The search line
# must show its progress figure rewritten in place, and Escape must abort the search.
# Also runs the console unit tests (KonsoleWin32, skipped without a console) on that console.
# Usage: windows_tmux.sh LAUTDREHER_EXE UNIT_TESTS_EXE
# (in the wine environment of tools/test-windows.sh)
set -uo pipefail
exe="$(realpath "$1")"
unit_tests="$(realpath "$2")"
work="$(mktemp -d)"
base="lautdreher-windows-$$"  # one tmux server per scenario, each started afresh
socket="$base-run"
# Every server this script started, whatever its scenario's name: tmux -L keeps its socket
# in $TMUX_TMPDIR (or /tmp)/tmux-<uid>/. A pane left running keeps its terminal busy.
trap 'for s in "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$base-"*; do
        [[ -S $s ]] && tmux -S "$s" kill-server 2>/dev/null
      done
      rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  if eval "$2"; then passed=$((passed + 1)); else
    failed=$((failed + 1))
    echo "FAILED: $1"
    echo "--- screen:"
    printf '%s\n' "$screen"
  fi
}

screen=""
capture() { screen="$(tmux -L "$socket" capture-pane -p -t 0 2>/dev/null)"; }
# wait_for REGEX SECONDS [INTERVAL]
wait_for() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    capture
    if grep -Eq "$1" <<<"$screen"; then return 0; fi
    sleep "${3:-0.3}"
  done
  return 1
}
# The program's process in the folder (default: the case folder). Wine runs the .exe as a
# process of its own named after it; the pane's shell, whose command line names the .exe
# as well, is not it.
program_pid() {
  local p
  for p in $(pgrep -x lautdreher.exe); do
    if [[ "$(readlink "/proc/$p/cwd")" == "${1:-$work}" ]]; then echo "$p"; return; fi
  done
}

# Escape typed while the program is held, so that the key lands before the search ends
# however fast this machine searches; the program stops at its next poll.
escape_while_held() {
  local pid
  pid="$(program_pid)"
  [[ -n "$pid" ]] && kill -STOP "$pid"
  tmux -L "$socket" send-keys -t 0 Escape
  sleep 0.5
  [[ -n "$pid" ]] && kill -CONT "$pid"
}

# A run to its end: 100000 words of one vowel (no lookups), 100 progress updates. The
# line ends as "Suche Wörter...OK.": the cursor went back to the remembered cell for every
# figure and the rest of the line was cleared, or remnants of the figures would show.
awk 'BEGIN {
  c = "bcdfghjklmnpqrstvwxz"; printf "\xEF\xBB\xBF"
  for (i = 0; i < 100000; i++) {
    w = "Ba"; n = i
    for (k = 0; k < 5; k++) { w = w substr(c, n % 20 + 1, 1); n = int(n / 20) }
    printf "%s\r\n", w
  }
}' >"$work/one-vowel.txt"
tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine '$exe' one-vowel.txt one-vowel.out; echo EXIT=\$?; sleep 600"
check "a run ends" "wait_for '^EXIT=' 60"
check "its search line reads Suche Wörter...OK. and nothing more" \
  "grep -Eq '^Suche Wörter\.\.\.OK\. *$' <<<\"\$screen\" && [[ \$(grep -c 'Suche' <<<\"\$screen\") == 1 ]]"
check "its summary" "grep -Eq '^Analysiert: 100\.000 \| Gefunden: 0 *$' <<<\"\$screen\""
tmux -L "$socket" kill-server 2>/dev/null

# Escape: a million words with two vowels and no partner. Once the search line shows, the
# program is held while the key goes in, so that the key lands before the search ends
# however fast this machine searches; it then stops at the next poll.
awk 'BEGIN {
  c = "bcdfghjklmnpqrstvwxz"; printf "\xEF\xBB\xBF"
  for (i = 0; i < 1000000; i++) {
    w = "Ba"; n = i
    for (k = 0; k < 6; k++) { w = w substr(c, n % 20 + 1, 1); n = int(n / 20) }
    printf "%se\r\n", w
  }
}' >"$work/w.txt"
socket="$base-escape"
tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine '$exe' w.txt w.out; echo EXIT=\$?; sleep 600"
check "the search line shows" "wait_for '^Suche Wörter\.\.\.' 60 0.05"
pid="$(program_pid)"
[[ -n "$pid" ]] && kill -STOP "$pid"
capture
# Held during the sort the line shows the initial 0,00% (and the mark that turns behind it
# while the sort takes long); during the search, one figure (earlier ones overwritten in
# place).
check "held while searching, one figure on the search line" \
  "[[ -n '$pid' ]] && grep -Eq '^Suche Wörter\.\.\.(0,00%( [|/\\\\-])?|[0-9]+\.[0-9]{2}% \([0-9]+\)) *$' <<<\"\$screen\""
# Escape alone: followed at once by another key it would read as Alt+key.
tmux -L "$socket" send-keys -t 0 Escape
sleep 0.5  # the console takes the key into its queue while the program is held
[[ -n "$pid" ]] && kill -CONT "$pid"
check "Escape ends the run" "wait_for '^EXIT=' 60"
check "the search line ends with Abbruch." "grep -Eq '^Suche Wörter\.\.\.Abbruch\. *$' <<<\"\$screen\""
check "the abort message follows" \
  "grep -Eq '^Es wurde durch den Benutzer abgebrochen! *$' <<<\"\$screen\""
check "exit status 130" "grep -Eq '^EXIT=130 *$' <<<\"\$screen\""
check "no result file" "[[ ! -e '$work/w.out' ]]"

# Escape with the list on standard input: the keys come from the console all the same. An
# earlier result stays, since the run writes none. cmd redirects standard input, as it
# would on Windows: wine's console reads its keys from wine's own standard input, so a list
# redirected by the shell here would leave the console without a keyboard.
# cmd runs a copy of the .exe in the case folder by its bare name: the checkout's path may
# hold blanks, at which cmd /c would cut it.
cp "$exe" "$work/lautdreher.exe"
exe_dos="lautdreher.exe"
socket="$base-stdin-escape"
printf 'alte Ergebnisse\r\n' >"$work/e.out"
tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine cmd /c '$exe_dos /A - e.out <w.txt'; echo EXIT=\$?; sleep 600"
check "stdin: the search line shows" "wait_for '^Suche Wörter\.\.\.' 60 0.05"
escape_while_held
check "stdin: Escape ends the run" "wait_for '^EXIT=' 60"
check "stdin: the search line ends with Abbruch." \
  "grep -Eq '^Suche Wörter\.\.\.Abbruch\. *$' <<<\"\$screen\""
check "stdin: exit status 130" "grep -Eq '^EXIT=130 *$' <<<\"\$screen\""
check "stdin: the earlier result stays" "[[ \"\$(cat '$work/e.out')\" == \$'alte Ergebnisse\\r' ]]"

# A console 24 columns wide, narrower than the search line with its figures, and 12 rows
# high, so that the search line is its last row, where every figure that wrapped would
# scroll the window by a row: the figures overwrite the line's last column instead, so
# the screen and its scrollback hold one search line however many figures came.
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-narrow"
tmux -L "$socket" new-session -d -x 24 -y 12 \
  "cd '$work' && wine '$exe' w.txt narrow.out; echo EXIT=\$?; sleep 600"
check "narrow: the run ends" "wait_for '^EXIT=' 120"
screen="$(tmux -L "$socket" capture-pane -p -S - -t 0)"
check "narrow: one search line, ended with its word" \
  "[[ \$(grep -c '%' <<<\"\$screen\") == 0 ]] && [[ \$(grep -c '^Suche' <<<\"\$screen\") == 1 ]] &&
   grep -Eq '^Suche Wörter\.\.\.OK\. *$' <<<\"\$screen\""
check "narrow: the console wraps again after the run" \
  "grep -A1 '^Analysiert: 1\.000\.000 | *$' <<<\"\$screen\" | tail -1 | grep -Eq '^Gefunden: 0 *$'"

# A console 16 columns wide: "Suche Wörter..." fills 15 of them, so "OK." cannot stand
# behind it; it stands whole on the next row, not written letter over letter into the last
# column (which showed "Suche Wörter....").
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-sixteen"
tmux -L "$socket" new-session -d -x 16 -y 12 \
  "cd '$work' && wine '$exe' one-vowel.txt sixteen.out; echo EXIT=\$?; sleep 600"
check "sixteen: the run ends" "wait_for '^EXIT=' 120"
screen="$(tmux -L "$socket" capture-pane -p -S - -t 0)"
check "sixteen: the search line, then OK. on the next row" \
  "[[ \$(grep -c '%' <<<\"\$screen\") == 0 ]] && [[ \$(grep -c '^Suche' <<<\"\$screen\") == 1 ]] &&
   grep -A1 '^Suche Wörter\.\.\. *$' <<<\"\$screen\" | tail -1 | grep -Eq '^OK\. *$'"

# Escape on the narrow console: the run gives the console's wrapping back on its way out,
# so that what cmd writes next wraps as before.
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-narrow-escape"
tmux -L "$socket" new-session -d -x 24 -y 12 \
  "cd '$work' && wine cmd /c '$exe_dos w.txt narrow.out & echo 0123456789abcdefghijklmnopqrstuvwxyz';
   echo EXIT=\$?; sleep 600"
check "narrow escape: the search line shows" "wait_for '^Suche Wörter\.\.\.' 60 0.05"
escape_while_held
check "narrow escape: the run ends" "wait_for '^EXIT=' 60"
check "narrow escape: the search line ends with Abbruch." \
  "grep -Eq '^Suche Wörter\.\.\.Abbruch\. *$' <<<\"\$screen\""
check "narrow escape: cmd's line after it wraps" \
  "grep -A1 '^0123456789abcdefghijklmn$' <<<\"\$screen\" | tail -1 | grep -Eq '^opqrstuvwxyz *$'"

# Ctrl+C during the save: the earlier result stays (or, for a new one, no file comes) and
# no temporary file is left, and the program ends as Ctrl+C ends it on Windows
# (STATUS_CONTROL_C_EXIT, of which the shell sees the low byte, 58). strace holds the
# program for a while where the save is about to create its temporary file (wine then
# first looks through the folder; that is the first time the run opens it), and the key
# goes in meanwhile. 400000 pairs make a result of 8 MB.
awk 'BEGIN {
  c = "bcdfghjklmnpqrstvwxz"; printf "\xEF\xBB\xBF"
  for (i = 0; i < 400000; i++) {
    s = ""; n = i
    for (k = 0; k < 5; k++) { s = s substr(c, n % 20 + 1, 1); n = int(n / 20) }
    printf "Ba%se\r\nBe%sa\r\n", s, s
  }
}' >"$work/pairs.txt"
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  echo "skipped: Ctrl+C during the save: strace cannot trace here"
else
  for earlier in yes no; do
    tmux -L "$socket" kill-server 2>/dev/null
    socket="$base-save-$earlier"
    folder="$work/save-$earlier"
    mkdir -p "$folder"
    cp "$work/pairs.txt" "$folder/"
    [[ "$earlier" == yes ]] && printf 'alte Ergebnisse\r\n' >"$folder/p.out"
    tmux -L "$socket" new-session -d -x 100 -y 30 \
      "cd '$folder' && wine '$exe' pairs.txt p.out; echo EXIT=\$?; sleep 600"
    check "save-$earlier: the list loads" "wait_for '^Lade Indatei' 60 0.02"
    pid="$(program_pid "$folder")"
    tracer=""
    if [[ -n "$pid" ]]; then
      kill -STOP "$pid"
      strace -f -qq -o /dev/null -p "$pid" -P "${WINEPREFIX:-$HOME/.wine}/dosdevices/z:$folder" \
        -e trace=open,openat -e inject=open,openat:delay_enter=3000000:when=1 2>/dev/null &
      tracer=$!
      # strace attaches to every thread; then the program goes on.
      for ((t = 0; t < 100; t++)); do
        grep -Eq '^TracerPid:[[:space:]]+[1-9]' "/proc/$pid/status" 2>/dev/null && break
        sleep 0.1
      done
      sleep 0.5
    fi
    # A stop that crossed strace's attaching is ended as well: CONT until the save shows.
    saving=1
    for ((t = 0; t < 600 && saving; t++)); do
      [[ -n "$pid" ]] && kill -CONT "$pid" 2>/dev/null
      capture
      if grep -Eq '^Speichere Outdatei "p\.out"\.\.\.' <<<"$screen"; then saving=0; else sleep 0.1; fi
    done
    check "save-$earlier: the save begins" "((saving == 0))"
    sleep 0.5
    tmux -L "$socket" send-keys -t 0 C-c
    # The run ends within the save's line: EXIT= follows its dots.
    check "save-$earlier: Ctrl+C ends the run with STATUS_CONTROL_C_EXIT" \
      "wait_for 'EXIT=' 60 && grep -Eq '^Speichere Outdatei \"p\.out\"\.\.\.EXIT=58 *$' <<<\"\$screen\""
    [[ -n "$tracer" ]] && kill "$tracer" 2>/dev/null
    if [[ "$earlier" == yes ]]; then
      check "save-$earlier: the earlier result stays" \
        "[[ \"\$(cat '$folder/p.out')\" == \$'alte Ergebnisse\\r' ]]"
      expected_entries="p.out pairs.txt "
    else
      expected_entries="pairs.txt "
    fi
    check "save-$earlier: no temporary file is left" \
      "[[ \"\$(cd '$folder' && ls -A | tr '\\n' ' ')\" == '$expected_entries' ]]"
  done
fi

# The paged help in a console window of 10 rows: prompts before help lines 4 and 11 (the
# /T line after the /A line), each ended by a key press (read as a console input event).
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-help"
tmux -L "$socket" new-session -d -x 100 -y 10 \
  "cd '$work' && wine '$exe' /?; echo EXIT=\$?; sleep 600"
prompt='^Taste drücken zum Fortsetzen\.\.\. *$'
check "the first page ends with the prompt" "wait_for '$prompt' 60"
check "three help lines before the first prompt" \
  "grep -B1 'Taste' <<<\"\$screen\" | grep -q 'der Liste gesucht'"
tmux -L "$socket" send-keys -t 0 x
check "a key opens the next page, which ends with the second prompt" \
  "wait_for '^/\? oder /H  =  Zeigt diese Hilfe\. *\$' 30 && wait_for '$prompt' 30 &&
   [[ \$(grep -c 'Taste' <<<\"\$screen\") == 2 ]]"
check "the /A line closes the second page" \
  "grep -B1 'Taste' <<<\"\$screen\" | tail -2 | head -1 |
   grep -q '^/A          =  Findet alle Paare (vollständige Suche)\.'"
tmux -L "$socket" send-keys -t 0 y
check "the last page follows the second key" "wait_for '^EXIT=0 *$' 30"
screen="$(tmux -L "$socket" capture-pane -p -S - -t 0)"
check "the whole help with two prompts" \
  "[[ \$(grep -c 'Taste' <<<\"\$screen\") == 2 ]] &&
   grep -A1 'Taste' <<<\"\$screen\" | tail -1 | grep -q '^/T          =  Schreibt nur die Paare' &&
   grep -A3 'Taste' <<<\"\$screen\" | tail -1 | grep -q '^Beispiel: lautdreher.exe words.txt words.out'"

# The console window shows the result on standard output and the transcript in UTF-16,
# whatever its code page: under code page 850 a plain result (/T, UTF-8) keeps its
# umlauts, the designed one shows them from each encoding it is written in (UTF-8 and
# UTF-16 with their marks, which do not show, and the ANSI code page 1252), and a file
# name with a character 850 lacks shows as given.
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-wide"
printf '\xEF\xBB\xBFK\xC3\xA4se\r\nKes\xC3\xA4\r\n' >"$work/kaese.txt"
printf '\xFF\xFEK\0\xE4\0s\0e\0\r\0\n\0K\0e\0s\0\xE4\0\r\0\n\0' >"$work/kaese16.txt"
printf 'K\xE4se\r\nKes\xE4\r\n' >"$work/kaese1252.txt"
runs="$exe_dos /T kaese.txt - & $exe_dos kaese.txt - & $exe_dos kaese16.txt -"
runs+=" & $exe_dos kaese1252.txt - & $exe_dos kaese.txt Ω2.out"
tmux -L "$socket" new-session -d -x 100 -y 90 \
  "cd '$work' && wine cmd /c 'chcp 850 >nul & $runs'; echo EXIT=\$?; sleep 600"
check "wide: the runs end" "wait_for '^EXIT=0 *$' 60"
check "wide: the plain result keeps its umlauts" \
  "[[ \$(grep -Ec '^Käse {4}Kesä *$' <<<\"\$screen\") == 1 ]]"
check "wide: the designed results show their umlauts without their marks" \
  "[[ \$(grep -Ec '^Käse {5}Kesä *$' <<<\"\$screen\") == 3 ]] && ! grep -Eq '∩╗┐|■' <<<\"\$screen\""
check "wide: the transcript shows the name as given" \
  "grep -Eq '^Speichere Outdatei \"Ω2\.out\"\.\.\.OK\. *$' <<<\"\$screen\" &&
   grep -Eq '^Outdatei: \"Ω2\.out\" *$' <<<\"\$screen\""

# CON as Outdatei, in its spellings, under code page 850: the console window shows the
# result as it shows one on "-", the characters without a byte-order mark (a file would
# get the bytes, which the console would show as K├ñse, or garbled UTF-16), on a row of its
# own below the save line and followed by its "OK.", and no file is made.
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-con"
runs="$exe_dos kaese.txt CON & $exe_dos kaese16.txt con.txt"
runs+=" & $exe_dos /T kaese.txt \\\\.\\CON & $exe_dos kaese1252.txt CON"
tmux -L "$socket" new-session -d -x 100 -y 90 \
  "cd '$work' && wine cmd /c 'chcp 850 >nul & $runs'; echo EXIT=\$?; sleep 600"
check "con: the runs end with status 0" "wait_for '^EXIT=0 *$' 60"
check "con: the designed results show their umlauts without their marks" \
  "[[ \$(grep -Ec '^Käse {5}Kesä *$' <<<\"\$screen\") == 3 ]] && ! grep -Eq '∩╗┐|■|├' <<<\"\$screen\""
check "con: the plain result keeps its umlauts" \
  "[[ \$(grep -Ec '^Käse {4}Kesä *$' <<<\"\$screen\") == 1 ]]"
check "con: each result on rows of its own between the save line and its OK." \
  "[[ \$(grep -Ec '^Speichere Outdatei .*\.\.\. *$' <<<\"\$screen\") == 4 ]] &&
   [[ \$(grep -A1 -E '^Speichere Outdatei .*\.\.\. *$' <<<\"\$screen\" | grep -Ec '^Käse {4,5}Kesä *$') == 4 ]] &&
   [[ \$(grep -Ec '^OK\. *$' <<<\"\$screen\") == 4 ]]"
check "con: no file is made" "[[ -z \"\$(cd '$work' && ls -A | grep -i '^con')\" ]]"

# A reason on the console keeps its umlauts: a read-only Outdatei is refused, and the line
# on standard error, which the console shows in its own code page, reads as written.
tmux -L "$socket" kill-server 2>/dev/null
socket="$base-reason"
printf 'Rabe\r\nReba\r\n' >"$work/zwei.txt"
printf 'alt\r\n' >"$work/geschuetzt.out"
chmod a-w "$work/geschuetzt.out"  # wine shows a file without write permission as read-only
tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine '$exe' zwei.txt geschuetzt.out; echo EXIT=\$?; sleep 600"
check "the read-only Outdatei is refused with status 1" "wait_for '^EXIT=1 *$' 60"
check "its reason in words, umlaut included" \
  "grep -Eq '^lautdreher: Outdatei \"geschuetzt\.out\": Die Datei ist schreibgeschützt *$' <<<\"\$screen\""

# The console module's unit tests on a real console: a screen buffer of their own, key
# events written into the console's input queue. The test whose child ends by Ctrl+C runs
# on its own: the event goes to every process on the console, and wine now and then ends
# the test program too, in spite of its handler, with status 0 and no report. That run is
# made once more; any other outcome counts as it is.
konsole_tests() {  # NAME FILTER: runs the tests, leaves the screen and the report
  tmux -L "$socket" kill-server 2>/dev/null
  socket="$base-unit-$1"
  rm -f "$work/konsole-$1.xml"
  tmux -L "$socket" new-session -d -x 100 -y 30 \
    "cd '$work' && wine '$unit_tests' --gtest_filter='$2' --gtest_output=xml:konsole-$1.xml;
     echo EXIT=\$?; sleep 600"
  wait_for '^EXIT=' 60
  report="$(cat "$work/konsole-$1.xml" 2>/dev/null)"
}
check_konsole_tests() {  # NAME
  check "the console unit tests ($1) end" "grep -Eq '^EXIT=' <<<\"\$screen\""
  check "the console unit tests ($1) pass" "grep -Eq '^EXIT=0 *$' <<<\"\$screen\""
  check "they ran on the console, none skipped ($1)" \
    "grep -Eq '<testsuites tests=\"[1-9][0-9]*\" failures=\"0\"' <<<\"\$report\" &&
     grep -q 'skipped=\"0\"' <<<\"\$report\" && ! grep -q 'result=\"skipped\"' <<<\"\$report\""
}
konsole_tests main 'KonsoleWin32.*:-KonsoleWin32.AControlEventThatEndsTheProcessGivesTheModesBack'
check_konsole_tests main
konsole_tests ctrl-c 'KonsoleWin32.AControlEventThatEndsTheProcessGivesTheModesBack'
if [[ -z $report ]] && grep -Eq '^EXIT=0 *$' <<<"$screen"; then
  echo "note: the Ctrl+C test's own process was ended by the child's event; once more"
  konsole_tests ctrl-c 'KonsoleWin32.AControlEventThatEndsTheProcessGivesTheModesBack'
fi
check_konsole_tests ctrl-c

echo "$passed passed, $failed failed"
((failed == 0))
