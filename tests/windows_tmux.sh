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
socket="lautdreher-windows-$$"
trap 'for s in "$socket" "$socket-help" "$socket-unit"; do tmux -L "$s" kill-server 2>/dev/null; done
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

# Words whose swapped forms sort far behind them: every lookup scans the rest of the list,
# so the search runs for minutes and can be watched and aborted.
awk 'BEGIN {
  c = "bcdfghjklmnpqrstvwxz"; printf "\xEF\xBB\xBF"
  for (i = 0; i < 100000; i++) {
    w = "Ba"; n = i
    for (k = 0; k < 5; k++) { w = w substr(c, n % 20 + 1, 1); n = int(n / 20) }
    printf "%se\r\n", w
  }
}' >"$work/w.txt"

tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine '$exe' w.txt w.out; echo EXIT=\$?; sleep 600"
screen=""
capture() { screen="$(tmux -L "$socket" capture-pane -p -t 0 2>/dev/null)"; }
# wait_for REGEX SECONDS
wait_for() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    capture
    if grep -Eq "$1" <<<"$screen"; then return 0; fi
    sleep 0.3
  done
  return 1
}

# The whole line is the search text and one figure: the initial 0,00% and every earlier
# figure have been overwritten in place, not appended.
check "a progress figure on the search line" \
  "wait_for '^Suche Wörter\.\.\.[0-9]+\.[0-9]{2}% \([0-9]+\) *$' 60"
check "the figure is rewritten in place as the search goes on" \
  "wait_for '^Suche Wörter\.\.\.[1-9][0-9]*\.[0-9]{2}% \([0-9]+\) *$' 60"
check "one search line" "[[ \$(grep -c 'Suche' <<<\"\$screen\") == 1 ]]"

# Escape alone: followed at once by another key it would read as Alt+key.
tmux -L "$socket" send-keys -t 0 Escape
check "Escape ends the run" "wait_for '^EXIT=' 60"
check "the search line ends with Abbruch." "grep -Eq '^Suche Wörter\.\.\.Abbruch\. *$' <<<\"\$screen\""
check "the abort message follows" \
  "grep -Eq '^Es wurde durch den Benutzer abgebrochen! *$' <<<\"\$screen\""
check "exit status 0" "grep -Eq '^EXIT=0 *$' <<<\"\$screen\""
check "no result file" "[[ ! -e '$work/w.out' ]]"

# The paged help in a console window of 10 rows: prompts before help lines 4 and 11, each
# ended by a key press (read as a console input event).
tmux -L "$socket" kill-server 2>/dev/null
socket="$socket-help"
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
tmux -L "$socket" send-keys -t 0 y
check "the last page follows the second key" "wait_for '^EXIT=0 *$' 30"
screen="$(tmux -L "$socket" capture-pane -p -S - -t 0)"
check "the whole help with two prompts" \
  "[[ \$(grep -c 'Taste' <<<\"\$screen\") == 2 ]] &&
   grep -A1 'Taste' <<<\"\$screen\" | tail -1 | grep -q '^Beispiel: lautdreher.exe words.txt words.out'"

# The console module's unit tests on a real console: a screen buffer of their own, key
# events written into the console's input queue.
tmux -L "$socket" kill-server 2>/dev/null
socket="${socket%-help}-unit"
tmux -L "$socket" new-session -d -x 100 -y 30 \
  "cd '$work' && wine '$unit_tests' --gtest_filter='KonsoleWin32.*' --gtest_output=xml:konsole.xml;
   echo EXIT=\$?; sleep 600"
check "the console unit tests end" "wait_for '^EXIT=' 60"
check "the console unit tests pass" "grep -Eq '^EXIT=0 *$' <<<\"\$screen\""
report="$(cat "$work/konsole.xml" 2>/dev/null)"
check "they ran on the console, none skipped" \
  "grep -Eq '<testsuites tests=\"[1-9][0-9]*\" failures=\"0\"' <<<\"\$report\" &&
   grep -q 'skipped=\"0\"' <<<\"\$report\" && ! grep -q 'result=\"skipped\"' <<<\"\$report\""

echo "$passed passed, $failed failed"
((failed == 0))
