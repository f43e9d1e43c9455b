#!/usr/bin/env bash
# The console of the built program, seen from outside: inside a real terminal emulator
# (tmux, read back with capture-pane) and with standard output redirected.
#
#   console_test.sh CASE LAUTDREHER KONSOLE_PROBE
#
# The tty_* cases exit with 77 (skipped) only when tmux is not installed.
set -u
export LC_ALL=C.UTF-8

CASE=$1
BIN=$(realpath "$2")
PROBE=$(realpath "$3")
HERE=$(cd "$(dirname "$0")" && pwd)
W=$(mktemp -d "${TMPDIR:-/tmp}/lautdreher-console.XXXXXX")
SOCKET="$W/tmux-0"  # a private server, removed with the folder
TMUX_STARTED=0

cleanup() {
  [ "$TMUX_STARTED" = 1 ] && tmux -S "$SOCKET" kill-server >/dev/null 2>&1
  # A pane shell that is just ending may still write a file into the folder.
  rm -rf "$W" 2>/dev/null || { sleep 1; rm -rf "$W"; }
}
trap cleanup EXIT

FAILED=0
fail() {
  echo "FAIL [$CASE]: $*" >&2
  FAILED=1
}
die() {
  fail "$@"
  if [ "$TMUX_STARTED" = 1 ]; then
    echo "--- screen ---" >&2
    screen >&2
  fi
  exit 1
}

list() { awk -v list="$1" -v n="${2:-0}" -f "$HERE/word_lists.awk"; }

# --- tmux -------------------------------------------------------------------------------

# Starts a 100x30 terminal running the shell script $W/pane.sh; the pane stays after it
# ends, so the screen can still be read.
start_terminal() {
  command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
  printf 'set -g remain-on-exit on\nset -g history-limit 2000\n' >"$W/tmux.conf"
  TMUX_STARTED=1
  tmux -S "$SOCKET" -f "$W/tmux.conf" -u new-session -d -x 100 -y 30 -s t \
    "sh $W/pane.sh" || die "tmux did not start"
  PANE_TTY=$(tmux -S "$SOCKET" display-message -p -t t '#{pane_tty}')
}

# The whole pane, scrolled-off lines included, without trailing blanks.
screen() { tmux -S "$SOCKET" capture-pane -p -S - -t t; }

# Raw bytes into the terminal's input, as hex codes: keys exactly as a terminal sends them.
type_bytes() { tmux -S "$SOCKET" send-keys -t t -H "$@"; }

# Polls until the screen matches the extended regular expression (or the time is up).
wait_screen() {
  local pattern=$1 seconds=${2:-180} tries
  tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    screen | grep -Eq -- "$pattern" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  die "the screen never showed /$pattern/"
}

wait_file() {
  local file=$1 seconds=${2:-180} tries
  tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    [ -s "$file" ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  die "$file never appeared"
}

# Checks that the program's keyboard modes are in effect on the pane's terminal.
expect_program_modes() {
  local all
  all=$(stty -F "$PANE_TTY" -a)
  echo "$all" | grep -Eq '(^| )-icanon( |$)' || fail "canonical input still on: $all"
  echo "$all" | grep -Eq '(^| )-echo( |$)' || fail "echo still on: $all"
  echo "$all" | grep -Eq '(^| )isig( |$)' || fail "signal keys off: $all"
}

# The pane script: records the modes, waits for the go file, runs the command with its
# process id in $W/pid, records its exit status and the modes afterwards.
write_pane() {
  cat >"$W/pane.sh" <<EOF
cd "$W"
ulimit -c 0
trap 'true' INT QUIT
stty -g > before
while [ ! -e go ]; do sleep 0.05; done
sh -c 'echo \$\$ > pid; exec "\$@"' run env LC_ALL=C.UTF-8 $*
echo \$? > status
stty -g > after
EOF
}

go() { : >"$W/go"; }

# Copies everything the program writes to the terminal into $W/raw.
record_output() { tmux -S "$SOCKET" pipe-pane -t t "cat > $W/raw"; }

# Polls until the recording holds the text (it may lag behind the program's end).
wait_recorded() {
  local text=$1 tries=1800
  until grep -aqF -- "$text" "$W/raw" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "the recording never showed '$text'"
    sleep 0.1
  done
}

expect_modes_restored() {
  wait_file "$W/after"
  [ "$(cat "$W/before")" = "$(cat "$W/after")" ] ||
    fail "terminal modes changed: before $(cat "$W/before") after $(cat "$W/after")"
}

FIGURE='Suche Wörter\.\.\.[0-9]+\.[0-9]{2}% \([0-9]+\)'
# The initial figure, shown while the candidates are extracted and sorted; the first
# progress update replaces it (with a point in this locale).
SORTING='Suche Wörter\.\.\.0,00%'

# --- terminal cases ---------------------------------------------------------------------

tty_normal_run() {
  list progress 20001 >"$W/in.txt"
  write_pane "$BIN" in.txt out.txt
  start_terminal
  record_output
  go
  wait_file "$W/status"
  wait_screen '^Analysiert: 20\.001 \| Gefunden: '
  local status
  status=$(cat "$W/status")
  [ "$status" = 0 ] || fail "exit status $status"
  screen | grep -qx 'Suche Wörter\.\.\.OK\.' || fail "no line 'Suche Wörter...OK.'"
  [ -s "$W/out.txt" ] || fail "no result file"
  expect_modes_restored
  # Each of the 21 updates and the closing OK. return to the remembered position, right
  # behind "Suche Wörter..." (column 16) on the search line.
  local row moves figures
  row=$(screen | grep -n '^Suche Wörter' | cut -d: -f1)
  wait_recorded "Analysiert:"
  moves=$(grep -ao $'\e\\['"$row"';16H' "$W/raw" | wc -l)
  figures=$(grep -aoE '[0-9]+\.[0-9]{2}% \([0-9]+\)' "$W/raw" | wc -l)
  [ "$figures" = 21 ] || fail "expected 21 progress figures written, got $figures"
  [ "$moves" = 22 ] || fail "expected 22 moves to row $row column 16, got $moves"
  grep -aq $'\e\\[6n' "$W/raw" || fail "the cursor position was never asked for"
}

tty_escape_during_search() {
  # The search step runs for only milliseconds after its first figure, even on this list;
  # the key goes in while it sorts, with the program's keyboard modes in effect.
  list slow >"$W/in.txt"
  write_pane "$BIN" in.txt out.txt
  start_terminal
  go
  wait_screen "$SORTING"
  expect_program_modes
  # Hold the program while the key goes in, so that it lands in the running search step
  # even on a machine that sorts much faster than this one.
  kill -STOP "$(cat "$W/pid")"
  screen | grep -Eq "$FIGURE|Suche Wörter\.\.\.OK\." && die "the search began before the key was sent"
  type_bytes 1b
  kill -CONT "$(cat "$W/pid")"
  wait_file "$W/status"
  wait_screen '^Es wurde durch den Benutzer abgebrochen!$'
  local status
  status=$(cat "$W/status")
  [ "$status" = 0 ] || fail "exit status $status"
  screen | grep -A1 -x 'Suche Wörter\.\.\.Abbruch\.' |
    grep -qx 'Es wurde durch den Benutzer abgebrochen!' ||
    fail "no 'Suche Wörter...Abbruch.' followed by the abort message"
  [ -e "$W/out.txt" ] && fail "a result file was written"
  expect_modes_restored
}

tty_escape_before_search() {
  # Escape typed before the program reads the keyboard (as during loading and sorting)
  # stays queued and stops the search at its first poll, before the first update.
  list progress 20001 >"$W/in.txt"
  write_pane "$BIN" in.txt out.txt
  start_terminal
  type_bytes 1b
  record_output
  go
  wait_file "$W/status"
  wait_screen '^Es wurde durch den Benutzer abgebrochen!$'
  [ "$(cat "$W/status")" = 0 ] || fail "exit status $(cat "$W/status")"
  screen | grep -qx 'Suche Wörter\.\.\.Abbruch\.' || fail "no 'Suche Wörter...Abbruch.'"
  [ -e "$W/out.txt" ] && fail "a result file was written"
  wait_recorded "abgebrochen!"
  grep -aqE '% \(' "$W/raw" && fail "a progress update was written before the abort"
  grep -aqE $'Suche Wörter\\.\\.\\.(\e\\[6n)*0,00%' "$W/raw" || fail "no initial figure 0,00%"
  expect_modes_restored
}

tty_signals() {
  # Each signal ends the program with its default effect, and the terminal has its
  # modes back. SIGQUIT's core dump is switched off in the pane.
  list slow >"$W/in.txt"
  local how sent expected_status
  local round=0
  for how in "key 03 130" "key 1c 131" "kill TERM 143" "kill HUP 129"; do
    set -- $how
    rm -f "$W/status" "$W/after" "$W/before" "$W/go" "$W/pid"
    [ "$TMUX_STARTED" = 1 ] && tmux -S "$SOCKET" kill-server >/dev/null 2>&1
    round=$((round + 1))
    SOCKET="$W/tmux-$round"
    write_pane "$BIN" in.txt out.txt
    start_terminal
    go
    wait_screen "$SORTING"
    expect_program_modes
    if [ "$1" = key ]; then type_bytes "$2"; else kill -"$2" "$(cat "$W/pid")"; fi
    wait_file "$W/status"
    sent="$1 $2"
    expected_status=$3
    [ "$(cat "$W/status")" = "$expected_status" ] ||
      fail "$sent: exit status $(cat "$W/status"), expected $expected_status"
    wait_file "$W/after"
    [ "$(cat "$W/before")" = "$(cat "$W/after")" ] ||
      fail "$sent: modes before $(cat "$W/before"), after $(cat "$W/after")"
  done
}

tty_suspend_and_resume() {
  # Ctrl+Z under a job-control shell: the modes are restored while the program is
  # stopped and applied again by fg; the search then goes on and Escape still works.
  list slow >"$W/in.txt"
  cat >"$W/pane.sh" <<EOF
cd "$W"
set -m
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run env LC_ALL=C.UTF-8 "$BIN" in.txt out.txt
echo \$? > stopped_status
stty -g > stopped
while [ ! -e go ]; do sleep 0.05; done
fg > /dev/null
echo \$? > status
stty -g > after
EOF
  start_terminal
  wait_screen "$SORTING"
  expect_program_modes
  type_bytes 1a
  wait_file "$W/stopped"
  [ "$(cat "$W/stopped_status")" = 148 ] || fail "not stopped: status $(cat "$W/stopped_status")"
  [ "$(cat "$W/before")" = "$(cat "$W/stopped")" ] ||
    fail "modes while stopped $(cat "$W/stopped"), expected $(cat "$W/before")"
  go
  local tries=600
  until stty -F "$PANE_TTY" -a | grep -Eq '(^| )-icanon( |$)'; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "the modes were not applied again after fg"
    sleep 0.1
  done
  expect_program_modes
  type_bytes 1b
  wait_file "$W/status"
  [ "$(cat "$W/status")" = 0 ] || fail "exit status after resuming $(cat "$W/status")"
  wait_screen 'Es wurde durch den Benutzer abgebrochen!'
  expect_modes_restored
}

tty_keys() {
  # The keyboard functions on real key bytes: EscapePressed consumes up to the first
  # Escape, WaitForKey passes over keys without a character, Enter gives CR, and keys
  # still unread when the cursor position is asked for stay queued.
  write_pane "$PROBE" metrics pending touch=ready until=keys escape wait wait wait \
    touch=ready2 until=keys2 text=Hallo cursor wait escape
  start_terminal
  go
  wait_file "$W/ready"
  # a, Escape, b, arrow up, ä, Enter
  type_bytes 61 1b 62 1b 5b 41 c3 a4 0d
  : >"$W/keys"
  wait_file "$W/ready2"
  type_bytes 78 79
  : >"$W/keys2"
  wait_file "$W/status"
  wait_screen '^escape=0$'
  local expected got
  expected=$(printf '%s\n' "missing=0 width=100 height=30" "pending=0" "escape=1" \
    "key=U+0062" "key=U+00E4" "key=U+000D" "Hallocursor=6,7" "key=U+0078" "escape=0")
  got=$(screen | grep -v '^Pane is dead' | sed '/^$/d')
  [ "$got" = "$expected" ] || fail "screen:
$got
expected:
$expected"
  expect_modes_restored
}

tty_standard_input_redirected() {
  # Standard input is no terminal: no keyboard (WaitForKey returns at once), the modes
  # stay untouched, and the cursor report still comes from the output's terminal.
  write_pane "$PROBE" metrics text=Ab cursor pending wait escape "< /dev/null"
  start_terminal
  go
  wait_file "$W/status" 30
  wait_screen '^escape=0$' 30
  local expected got
  expected=$(printf '%s\n' "missing=0 width=100 height=30" "Abcursor=3,2" "pending=0" \
    "key=U+0000" "escape=0")
  got=$(screen | grep -v '^Pane is dead' | sed '/^$/d')
  [ "$got" = "$expected" ] || fail "screen:
$got
expected:
$expected"
  expect_modes_restored
}

# --- redirected cases -------------------------------------------------------------------

no_terminal_bytes() {
  LC_ALL=C grep -aq $'[\e\a]' "$1" && fail "$1 holds an ESC or BEL byte"
}

redirect_progress_figures() {
  cd "$W" || exit 1
  list progress 120001 >in.txt
  env LC_ALL=C.UTF-8 "$BIN" in.txt out.txt </dev/null >transcript 2>errors
  local status=$?
  [ "$status" = 0 ] || fail "exit status $status"
  no_terminal_bytes transcript
  local pairs expected
  pairs=$(list pairs 120001 | sed ':a;s/\B[0-9]\{3\}\>/.&/;ta')
  expected=$(printf '%s\r\n' 'Lade Indatei "in.txt"...OK.' "$(list expected 120001)" \
    'Speichere Outdatei "out.txt"...OK.' '' "Analysiert: 120.001 | Gefunden: $pairs")
  local got
  got=$(sed -n '/^Lade Indatei/,$p' transcript)
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected" | tr '\r' '\n' | sed 's/% /%\n/g') \
      <(echo "$got" | tr '\r' '\n' | sed 's/% /%\n/g') | head -20 >&2
    fail "transcript differs from the expected figures"
  fi
  [ -s errors ] && fail "standard error: $(cat errors)"
}

redirect_no_candidates() {
  cd "$W" || exit 1
  printf 'ab\r\nHaus Boot\r\n--\r\n' >in.txt
  env LC_ALL=C.UTF-8 "$BIN" in.txt out.txt </dev/null >transcript 2>&1
  no_terminal_bytes transcript
  grep -aqx $'Suche Wörter\\.\\.\\.0,00%OK\\.\r' transcript ||
    fail "no 'Suche Wörter...0,00%OK.' line: $(cat -A transcript)"
}

redirect_probe() {
  cd "$W" || exit 1
  local expected
  expected=$(printf '%s\r\n' "missing=1 width=0 height=0" "cursor=0,0" "pending=0" \
    "escape=0" "key=U+0000")
  # Standard input from /dev/null, then from a pipe holding an Escape: neither is a
  # keyboard, so nothing is pending and WaitForKey returns at once.
  timeout 60 "$PROBE" metrics cursor pending escape wait </dev/null >probe.out
  [ "$(cat probe.out)" = "$expected" ] || fail "stdin /dev/null: $(cat -A probe.out)"
  no_terminal_bytes probe.out
  printf 'a\033b' | timeout 60 "$PROBE" metrics cursor pending escape wait >probe.out
  [ "$(cat probe.out)" = "$expected" ] || fail "stdin pipe: $(cat -A probe.out)"
  no_terminal_bytes probe.out
}

case "$CASE" in
  tty_* | redirect_*) "$CASE" ;;
  *) echo "unknown case $CASE" >&2; exit 2 ;;
esac
if [ "$FAILED" != 0 ] && [ "$TMUX_STARTED" = 1 ]; then
  echo "--- screen ---" >&2
  screen >&2
fi
exit "$FAILED"
