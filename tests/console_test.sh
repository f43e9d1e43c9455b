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
HERE=$(cd "$(dirname "$0")" && pwd)
W=$(mktemp -d "${TMPDIR:-/tmp}/lautdreher-console.XXXXXX")
# The pane scripts below are shell text: the programs run from copies in the test's own
# folder, so a clone whose path holds blanks, umlauts or quotes changes none of them.
mkdir "$W/bin"
cp "$2" "$W/bin/lautdreher"
cp "$3" "$W/bin/konsole_probe"
BIN=$W/bin/lautdreher
PROBE=$W/bin/konsole_probe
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
    "sh '$W/pane.sh'" || die "tmux did not start"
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

# A pager stand-in ($W/pager.sh): it saves the modes it finds, reads its keys from the
# terminal without Enter, takes one key once it has read its input, and restores the modes.
write_pager() {
  cat >"$W/pager.sh" <<'PAGER'
saved=$(stty -g </dev/tty)
stty -icanon -echo min 1 time 0 </dev/tty
cat >paged
echo ready >pager_ready
dd bs=1 count=1 </dev/tty >key 2>/dev/null
stty "$saved" </dev/tty
PAGER
}

# Types q into the pager stand-in: it takes the key without Enter, the run ends, and the
# shell has its modes back.
expect_pager_takes_a_key() {
  type_bytes 71
  local tries=30
  while [ ! -s "$W/status" ] && [ "$tries" -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
  [ -s "$W/status" ] || die "the pager did not take the key without Enter"
  [ "$(cat "$W/key")" = q ] || fail "the pager got: $(cat -A "$W/key")"
  expect_modes_restored
}

go() { : >"$W/go"; }

# Copies everything the program writes to the terminal into $W/raw.
record_output() { tmux -S "$SOCKET" pipe-pane -t t "cat > '$W/raw'"; }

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

# Stops the program while it sorts, so that what the test does next reaches it before the
# search step even on a machine that sorts much faster than this one; dies with the message
# when the search has already begun.
hold_sorting_program() {
  kill -STOP "$(cat "$W/pid")"
  screen | grep -Eq "$FIGURE|Suche Wörter\.\.\.OK\." && die "$1"
}

release_program() { kill -CONT "$(cat "$W/pid")"; }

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
  # Each of the 21 updates and the closing OK. go to the column right behind "Suche
  # Wörter..." along the cursor's row (CR, 15 forward), never to a row and column.
  local moves figures
  wait_recorded "Analysiert:"
  moves=$(grep -ao $'\r\e\\[15C' "$W/raw" | wc -l)
  figures=$(grep -aoE $'\r\e\\[15C[0-9]+\\.[0-9]{2}% \\([0-9]+\\)\r' "$W/raw" | wc -l)
  [ "$figures" = 21 ] || fail "expected 21 progress figures written, got $figures"
  [ "$moves" = 22 ] || fail "expected 22 moves to column 16, got $moves"
  grep -aqE $'\e\\[[0-9]+;[0-9]+H' "$W/raw" && fail "a move to a row and column was written"
  # One query for the line's position: column and row come from one answer.
  [ "$(grep -ao $'\e\\[6n' "$W/raw" | wc -l)" = 1 ] || fail "not one cursor query"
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
  hold_sorting_program "the search began before the key was sent"
  type_bytes 1b
  release_program
  wait_file "$W/status"
  wait_screen '^Es wurde durch den Benutzer abgebrochen!$'
  local status
  status=$(cat "$W/status")
  [ "$status" = 130 ] || fail "exit status $status, expected 130 (aborted)"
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
  [ "$(cat "$W/status")" = 130 ] || fail "exit status $(cat "$W/status"), expected 130"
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
    hold_sorting_program "$1 $2: the search began before"
    if [ "$1" = key ]; then type_bytes "$2"; else kill -"$2" "$(cat "$W/pid")"; fi
    release_program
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

tty_signal_during_in_place_save() {
  # A result with a second hard link is written in place. Ctrl+C after its old content was
  # first written over waits until the whole new result is there, and the screen says so:
  # the save line ends "wird zu Ende geschrieben...OK.", a line tells that the result is
  # complete, no summary follows, and the run ends by the signal with the modes restored.
  command -v strace >/dev/null 2>&1 || { echo "strace is not installed: skipped"; exit 77; }
  awk 'BEGIN { for (k = 0; k < 120000; k++) printf "Rabe%d\nReba%d\n", k, k }' >"$W/in.txt"
  env LC_ALL=C.UTF-8 "$BIN" "$W/in.txt" "$W/expected.out" >/dev/null || die "no reference result"
  awk 'BEGIN { for (k = 0; k < 200000; k++) printf "ALT-ERGEBNIS %d\n", k }' >"$W/out.txt"
  ln "$W/out.txt" "$W/link.txt"
  # Each write into the result takes 300 ms (a slow device); strace itself ignores Ctrl+C
  # while it traces into a file.
  write_pane strace -qqq -f -o trace -P out.txt -e trace=write -e inject=write:delay_enter=300000 \
    "$BIN" in.txt out.txt
  start_terminal
  go
  wait_file "$W/trace" 120
  local tries=600
  until grep -q 'write(' "$W/trace"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "no write into the result was seen"
    sleep 0.1
  done
  type_bytes 03
  wait_file "$W/status" 60
  [ "$(cat "$W/status")" = 130 ] || fail "exit status $(cat "$W/status")"
  cmp -s "$W/expected.out" "$W/link.txt" || fail "not the whole new result"
  wait_screen 'danach abgebrochen\.$' 10
  local shown
  shown=$(screen | sed -n '/^Speichere/,/abgebrochen\.$/p' | grep -v '^$')
  [ "$shown" = "$(printf '%s\n' 'Speichere Outdatei "out.txt"...wird zu Ende geschrieben...OK.' \
    'lautdreher: Die Outdatei "out.txt" ist vollständig gespeichert; der Lauf wurde danach abgebrochen.')" ] ||
    fail "the screen reads: $shown"
  expect_modes_restored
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
  [ "$(cat "$W/status")" = 130 ] || fail "exit status after resuming $(cat "$W/status")"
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
  # a, Alt+x (one key, not Escape), Alt+Escape (the Escape key), b, arrow up, ä, Enter
  type_bytes 61 1b 78 1b 1b 62 1b 5b 41 c3 a4 0d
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
  # Standard input is no terminal, the output is the controlling terminal: the keys come
  # from that terminal (/dev/tty) in the program's modes, restored at the end, and the
  # cursor report comes from there too.
  write_pane "$PROBE" metrics text=Ab cursor pending touch=ready wait escape "< /dev/null"
  start_terminal
  go
  wait_file "$W/ready" 30
  expect_program_modes
  type_bytes c3 a4
  wait_file "$W/status" 30
  wait_screen '^escape=0$' 30
  local expected got
  expected=$(printf '%s\n' "missing=0 width=100 height=30" "Abcursor=3,2" "pending=0" \
    "key=U+00E4" "escape=0")
  got=$(screen | grep -v '^Pane is dead' | sed '/^$/d')
  [ "$got" = "$expected" ] || fail "screen:
$got
expected:
$expected"
  expect_modes_restored
}

# --- terminals of any size, resized, stopped; Alt keys; late answers; background ----------

# Like start_terminal, in a window of $1 columns and $2 rows.
start_terminal_sized() {
  command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
  printf 'set -g remain-on-exit on\nset -g history-limit 2000\n' >"$W/tmux.conf"
  TMUX_STARTED=1
  tmux -S "$SOCKET" -f "$W/tmux.conf" -u new-session -d -x "$1" -y "$2" -s t \
    "sh '$W/pane.sh'" || die "tmux did not start"
  PANE_TTY=$(tmux -S "$SOCKET" display-message -p -t t '#{pane_tty}')
}

resize_terminal() { tmux -S "$SOCKET" resize-window -t t -x "$1" -y "$2"; }

# Polls until the pane's terminal has the size "ROWS COLUMNS": then the program has been
# sent its SIGWINCH. Fails when the run has ended (and the terminal is gone) before.
wait_tty_size() {
  local tries=100
  until [ "$(stty -F "$PANE_TTY" size 2>/dev/null)" = "$1" ]; do
    [ -e "$W/status" ] && return 1
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "the terminal never took the size $1"
    sleep 0.05
  done
}

# Drops the empty lines at the end.
trim_end() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }

# The whole pane with wrapped lines joined, scrollback included: every line the program
# wrote, once, as the user reads it; without trailing blanks and tmux's closing note.
joined_screen() {
  tmux -S "$SOCKET" capture-pane -p -J -S - -t t | sed 's/ *$//' | grep -v '^Pane is' |
    trim_end
}

# What a terminal of $1 columns must show after a run on in.txt: the transcript of the
# same run with redirected output, its search line as "Suche Wörter...OK." cut to the
# window (wider lines wrap and are joined again by joined_screen).
expected_screen() {
  local columns=$1 ok='Suche Wörter...OK.'
  shift
  (cd "$W" && env LC_ALL=C.UTF-8 "$BIN" in.txt expected.out "$@" </dev/null >transcript 2>&1)
  sed -e 's/\r$//' -e "s/^Suche Wörter\.\.\..*/${ok:0:$columns}/" \
    -e 's/"expected\.out"/"out.txt"/' "$W/transcript" | trim_end
}

expect_screen() {
  local expected=$1 got
  got=$(joined_screen)
  [ "$got" = "$expected" ] || fail "screen (joined, scrollback included):
$got
--- expected:
$expected"
}

# Ends the previous round's terminal and starts the next one on a fresh socket.
next_round() {
  rm -f "$W/status" "$W/after" "$W/before" "$W/go" "$W/pid" "$W/out.txt"
  [ "$TMUX_STARTED" = 1 ] && tmux -S "$SOCKET" kill-server >/dev/null 2>&1
  ROUND=$((ROUND + 1))
  SOCKET="$W/tmux-$ROUND"
}
ROUND=0

tty_narrow_windows() {
  # However narrow the window, the search line never wraps: no junk rows in the scrollback,
  # the banner is still there, and the line ends as "Suche Wörter...OK.", cut to the window.
  # At 15 columns "Suche Wörter..." fills the row exactly and the figures do not show.
  list progress 20001 >"$W/in.txt"
  local size
  for size in "20 10" "15 10" "10 10" "16 5"; do
    set -- $size
    next_round
    write_pane "$BIN" in.txt out.txt
    start_terminal_sized "$1" "$2"
    go
    wait_file "$W/status"
    wait_screen '^Analysiert'
    [ "$(cat "$W/status")" = 0 ] || fail "$size: exit status $(cat "$W/status")"
    expect_screen "$(expected_screen "$1")"
    expect_modes_restored
  done
}

tty_resize_during_sort() {
  # The window is resized while the list is sorted: made taller (the terminal pulls
  # scrollback into view and the text moves down), narrower than the search line (the
  # terminal reflows it into two rows), or wider and lower. The figures and "OK." still
  # land on the search line, and no other line is touched.
  list slow >"$W/in.txt"
  local sizes
  for sizes in "100 8 100 30" "100 30 18 10" "40 10 100 6" "100 30 7 10" "100 30 19 10"; do
    set -- $sizes
    next_round
    write_pane "$BIN" in.txt out.txt
    start_terminal_sized "$1" "$2"
    go
    wait_screen "$SORTING"
    hold_sorting_program "the search began before the resize"
    resize_terminal "$3" "$4"
    sleep 0.3
    release_program
    wait_file "$W/status"
    wait_screen '^Analysi'  # as much as 7 columns show of the summary
    [ "$(cat "$W/status")" = 0 ] || fail "$sizes: exit status $(cat "$W/status")"
    expect_screen "$(expected_screen "$3")"
    expect_modes_restored
  done
}

tty_resize_during_figures() {
  # The window is resized while the figures run: shrunk and widened again 0.1 s later,
  # widened alone, shrunk alone, each a few times over (a resize that races with a figure
  # being written shows only now and then). The figures and "OK." stay on the search line,
  # no copy of it is left behind, and no other line is touched. Each row: the window's
  # size, then the sizes it takes one after another, 0.1 s apart.
  #
  # A round counts only when the search was still running once the terminal had its last
  # size: that is seen with the program's output held by Ctrl+S, when everything it wrote
  # before is on the screen. On a machine that searches faster than this script resizes,
  # a round that ended too early is made again.
  list slow >"$W/in.txt"
  local sizes repeat attempt counted
  for sizes in "60 12 18 8 60 12" "18 8 60 12" "60 12 18 8" "100 30 7 10 40 10"; do
    for repeat in 1 2 3; do
      counted=0
      for attempt in 1 2 3 4 5; do
        set -- $sizes
        next_round
        write_pane "$BIN" in.txt out.txt /A
        start_terminal_sized "$1" "$2"
        shift 2
        go
        # The first figure, whole or cut ("12." in 18 columns); not the initial "0,00%".
        wait_screen "Suche Wörter\.\.\.[0-9]+\."
        [ "$attempt" = 1 ] && sleep "0.$((repeat - 1))"
        while [ $# -gt 0 ]; do
          resize_terminal "$1" "$2"
          final="$1 $2"
          shift 2
          [ $# -gt 0 ] && sleep 0.1
        done
        set -- $final
        if wait_tty_size "$2 $1"; then
          type_bytes 13
          sleep 0.3
          # The search line is done once "OK." or the next line shows ("OK." is cut off in
          # a narrow window).
          if [ ! -e "$W/status" ] && ! screen | grep -Eq 'Suche Wörter\.\.\.OK|^Speich'; then
            counted=1
          fi
          type_bytes 11
        fi
        wait_file "$W/status"
        wait_screen '^Analysiert'
        [ "$counted" = 1 ] && break
        echo "note: $sizes: the search ended before the last resize; once more" >&2
      done
      [ "$counted" = 1 ] || fail "$sizes: in 5 runs the search always ended before the last resize"
      [ "$(cat "$W/status")" = 0 ] || fail "$sizes: exit status $(cat "$W/status")"
      expect_screen "$(expected_screen "$1" /A)"
      expect_modes_restored
    done
  done
}

tty_stop_and_fg_during_sort() {
  # Ctrl+Z while the list is sorted, then fg: the shell writes its job lines, and the
  # search line starts afresh below them; "OK." never lands on another line.
  list slow >"$W/in.txt"
  cat >"$W/pane.sh" <<PANE
cd "$W"
set -m
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run env LC_ALL=C.UTF-8 "$BIN" in.txt out.txt
echo \$? > stopped_status
echo "job stopped"
while [ ! -e go ]; do sleep 0.05; done
fg
echo \$? > status
stty -g > after
PANE
  start_terminal_sized 100 12
  wait_screen "$SORTING"
  type_bytes 1a
  wait_file "$W/stopped_status"
  [ "$(cat "$W/stopped_status")" = 148 ] || fail "not stopped: status $(cat "$W/stopped_status")"
  wait_screen '^job stopped$'
  go
  wait_file "$W/status"
  wait_screen '^Analysiert: '
  [ "$(cat "$W/status")" = 0 ] || fail "exit status after fg $(cat "$W/status")"
  local got
  got=$(joined_screen)
  echo "$got" | grep -qx 'Lade Indatei "in.txt"\.\.\.OK\.' || fail "the load line changed"
  echo "$got" | grep -qx 'job stopped' || fail "the shell's line changed"
  [ "$(echo "$got" | grep -cx 'Suche Wörter\.\.\.OK\.')" = 1 ] ||
    fail "not one line 'Suche Wörter...OK.'"
  echo "$got" | grep 'OK\.' |
    grep -vxE '(Lade Indatei "in.txt"|Suche Wörter|Speichere Outdatei "out.txt")\.\.\.OK\.' |
    grep -q . && fail "'OK.' landed on another line"
  # Below the job lines: the fresh search line, the save line and the summary, in order.
  echo "$got" | sed -n '/^job stopped$/,$p' | grep -E '^(Suche|Speichere|Analysiert)' |
    cut -d' ' -f1 | tr '\n' ' ' | grep -qx 'Suche Speichere Analysiert: ' ||
    fail "the line did not start afresh below the job lines"
  expect_modes_restored
}

# An Escape abort's exit status, for the checks below that expect one.
ESCAPE_STATUS=130

# The run ended by Escape: its status, the abort lines, no result file, the modes back.
expect_escape_abort() {
  local label=$1
  wait_file "$W/status"
  wait_screen '^Es wurde durch den Benutzer abgebrochen!$'
  [ "$(cat "$W/status")" = "$ESCAPE_STATUS" ] || fail "$label: exit status $(cat "$W/status")"
  screen | grep -qx 'Suche Wörter\.\.\.Abbruch\.' || fail "$label: no 'Suche Wörter...Abbruch.'"
  [ -e "$W/out.txt" ] && fail "$label: a result file was written"
  expect_modes_restored
}

tty_alt_key_during_search() {
  # Alt+x (ESC x in one burst) typed while the figures run is the key x, not Escape: the
  # search goes on to its end. The complete search (/A) keeps the figures running for
  # seconds on this list.
  list slow >"$W/in.txt"
  write_pane "$BIN" in.txt out.txt /A
  start_terminal
  go
  wait_screen "$FIGURE"
  type_bytes 1b 78
  wait_file "$W/status"
  wait_screen '^Analysiert: '
  [ "$(cat "$W/status")" = 0 ] || fail "exit status $(cat "$W/status")"
  screen | grep -qx 'Suche Wörter\.\.\.OK\.' || fail "no 'Suche Wörter...OK.'"
  screen | grep -q 'abgebrochen' && fail "Alt+x aborted the search"
  [ -s "$W/out.txt" ] || fail "no result file"
  expect_modes_restored
}

tty_keys_piled_up_during_sort() {
  # Keys typed while the list is sorted pile up unread; at the first poll they are no Alt
  # combination typed at once: an Escape among them aborts, whatever follows it.
  list slow >"$W/in.txt"
  local keys
  for keys in "1b 0d" "1b 78" "61 1b" "1b 1b"; do
    next_round
    write_pane "$BIN" in.txt out.txt
    start_terminal
    go
    wait_screen "$SORTING"
    hold_sorting_program "the search began before the keys"
    set -- $keys
    type_bytes "$1"
    sleep 1
    type_bytes "$2"
    release_program
    expect_escape_abort "$keys"
  done
}

tty_keys_piled_up_or_typed_at_once() {
  # The rule on the keyboard itself, polled every millisecond as the search polls it:
  # Alt+x typed while it polls is no Escape; Escape and Enter typed a second apart
  # before it polls are.
  write_pane "$PROBE" touch=ready until=typed polls=3000 touch=ready2 until=typed2 polls=10
  start_terminal
  go
  wait_file "$W/ready"
  : >"$W/typed"
  sleep 0.5
  type_bytes 1b 78
  wait_file "$W/ready2"
  type_bytes 1b
  sleep 1
  type_bytes 0d
  sleep 0.2
  : >"$W/typed2"
  wait_file "$W/status"
  local got
  got=$(screen | grep -v '^Pane is dead' | sed '/^$/d')
  [ "$got" = "$(printf '%s\n' escape=0 escape=1)" ] || fail "screen: $got"
  expect_modes_restored
}

tty_escape_with_standard_input_redirected() {
  # The list comes from standard input; the keys come from the terminal: Escape aborts,
  # and nothing of it is echoed.
  list slow >"$W/in.txt"
  write_pane "$BIN" /dev/stdin out.txt "< in.txt"
  start_terminal
  go
  wait_screen "$SORTING"
  expect_program_modes
  hold_sorting_program "the search began before the key was sent"
  type_bytes 1b
  release_program
  wait_file "$W/status"
  wait_screen '^Es wurde durch den Benutzer abgebrochen!$'
  [ "$(cat "$W/status")" = "$ESCAPE_STATUS" ] || fail "exit status $(cat "$W/status")"
  screen | grep -qx 'Suche Wörter\.\.\.Abbruch\.' || fail "no 'Suche Wörter...Abbruch.'"
  screen | grep -qF '^[' && fail "the Escape was echoed"
  [ -e "$W/out.txt" ] && fail "a result file was written"
  expect_modes_restored
}

tty_alt_key_in_help() {
  # In the paged help Alt+x is one key: it continues one page, not two.
  write_pane "$BIN"
  start_terminal_sized 80 10
  go
  local prompt='^Taste drücken zum Fortsetzen\.\.\.$'
  wait_screen "$prompt"
  type_bytes 1b 78
  wait_screen '^Syntax: '
  sleep 1
  [ -e "$W/status" ] && fail "Alt+x counted as two keys: the help ran to its end"
  screen | tail -n 1 | grep -Eq "$prompt" || fail "not waiting at the second page's prompt"
  type_bytes 0d
  wait_file "$W/status" 30
  # No file names: the help screen comes as a refusal.
  [ "$(cat "$W/status")" = 2 ] || fail "exit status $(cat "$W/status"), expected 2"
  expect_modes_restored
}

tty_background_beep_with_tostop() {
  # A refused run in the background, its output in a file, on a terminal with `stty
  # tostop`: the beep would stop it (SIGTTOU); it is left out and the run finishes.
  cat >"$W/pane.sh" <<PANE
cd "$W"
set -m
stty -g > before
stty tostop
while [ ! -e go ]; do sleep 0.05; done
env LC_ALL=C.UTF-8 "$BIN" nowhere.txt out.txt > log 2>&1 &
wait \$!
echo \$? > status
stty -tostop
stty -g > after
PANE
  start_terminal
  go
  wait_file "$W/status" 60
  [ "$(cat "$W/status")" = 2 ] ||
    fail "exit status $(cat "$W/status") (150: stopped by SIGTTOU at the beep; 2: refused)"
  grep -aq 'Die Indatei "nowhere.txt" existiert nicht!' "$W/log" ||
    fail "no refusal: $(cat -A "$W/log")"
  no_terminal_bytes "$W/log"
  expect_modes_restored
}

# One round of tty_late_cursor_report in $W/late-N (N counts the rounds): the probe under
# `script`, whose terminal answers the cursor query late. INTERRUPT 1: Ctrl+C as soon as
# the query shows, the answer 0.4 s after it; 0: the answer 0.7 s after the query. Leaves
# what the terminal showed in session and what the next reader got in next.
late_cursor_round() {
  local interrupt=$1 steps=$2 feeder
  late_round=$((late_round + 1))
  mkdir "$W/late-$late_round" && cd "$W/late-$late_round" || exit 1
  mkfifo keys
  (
    until grep -aq $'\e\\[6n' session 2>/dev/null; do sleep 0.02; done
    if [ "$interrupt" = 1 ]; then
      printf '\003'
      sleep 0.4
    else
      sleep 0.7  # past the 500 ms time-out, well before the 2 s the program waits at its end
    fi
    printf '\033[3;9R'
    : >answered
    exec sleep 8  # keeps the keys open; ended with the round
  ) >keys &
  feeder=$!
  # script gives its pseudo-terminal no size; without one there would be no console. The
  # shell outlives a Ctrl+C that ends the program.
  timeout 60 script -qfec "trap true INT; stty rows 24 cols 80; env LC_ALL=C.UTF-8 '$PROBE' \
text=Ab cursor $steps line=end; stty -icanon min 0 time 10; cat > next; echo done" \
    /dev/null <keys >session 2>&1
  late_status=$?
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
}

tty_late_cursor_report() {
  # The terminal answers the cursor query only after the time-out (0.7 s after it). The
  # answer is taken out of the input: it is no key, is not echoed, and the next reader of
  # the terminal (here a shell command after the program) gets nothing of it: also when the
  # program reads no key after the query and ends before the answer comes, when it reads
  # none until after its 2 s end wait (keys from /dev/tty too), and when Ctrl+C ends it
  # while the answer is outstanding, in its wait for the answer. Each row: Ctrl+C as soon
  # as the query shows (1) or not (0) | the steps after the query | the lines the terminal
  # shows.
  command -v script >/dev/null 2>&1 || { echo "script is not installed: skipped"; exit 77; }
  local row interrupt steps expected shown attempt late_round=0 late_status
  for row in "0|until=answered sleep=300 pending escape|Abcursor=0,0 pending=0 escape=0 end done" \
    "0||Abcursor=0,0 end done" \
    "0|sleep=3000|Abcursor=0,0 end done" \
    "0|sleep=3000 </dev/null|Abcursor=0,0 end done" \
    "1|line=missed|Abdone"; do
    IFS='|' read -r interrupt steps expected <<<"$row"
    for attempt in 1 2 3 4 5; do
      late_cursor_round "$interrupt" "$steps"
      [ "$late_status" = 0 ] || fail "$row: script ended with $late_status"
      [ -e next ] || fail "$row: the next reader never ran"
      [ -s next ] && fail "$row: the next reader got: $(cat -A next)"
      # The Ctrl+C has to come within the 500 ms the program waits for the answer. On a
      # busy machine it can come later; the program then shows the time-out (cursor=0,0)
      # and the round did not test its case: it is made again.
      [ "$interrupt" = 1 ] && [ "$attempt" -lt 5 ] && grep -aq 'cursor=' session || break
      echo "note: $row: the Ctrl+C came after the time-out; once more"
    done
    shown=$(tr -d '\r' <session | sed 's/\x1b\[6n//g')
    [ "$shown" = "$(printf '%s\n' $expected)" ] || fail "$row: terminal showed: $(cat -A session)"
  done
}

tty_output_into_pager() {
  # The output goes into a pager that reads its keys from the terminal and saves and
  # restores the modes it finds, as pagers do (a stand-in here). The program leaves the
  # keyboard and its modes to it: a key reaches the pager at once, without Enter, and the
  # shell has its own modes back afterwards.
  list slow >"$W/in.txt"
  write_pager
  write_pane "$BIN" in.txt out.txt "| (sleep 0.3; sh pager.sh)"
  start_terminal
  go
  wait_file "$W/pager_ready"
  grep -aq '^Analysiert: ' "$W/paged" || fail "the pager did not get the whole output"
  expect_pager_takes_a_key
}

tty_modes_changed_by_another_program() {
  # Another program sets other modes while this one runs (as a pager does that it writes
  # to): at the end the program leaves them alone instead of putting back what it found.
  write_pane "$PROBE" touch=ready until=changed
  start_terminal
  go
  wait_file "$W/ready"
  expect_program_modes
  stty -F "$PANE_TTY" -icanon -echo min 1 time 5
  local theirs
  theirs=$(stty -F "$PANE_TTY" -g)
  : >"$W/changed"
  wait_file "$W/after"
  [ "$(cat "$W/after")" = "$theirs" ] ||
    fail "modes after the end $(cat "$W/after"), the other program's were $theirs"
}

tty_terminal_without_sequences() {
  # TERM unset or "dumb": no escape sequence and no query goes out. In a terminal the
  # search line still ends as "Suche Wörter...OK." (each step rewrites it after a CR);
  # under a terminal that would never answer a query, a short run does not wait for one.
  list progress 20001 >"$W/in.txt"
  local term
  for term in "TERM=dumb" "-u TERM"; do
    next_round
    write_pane env "$term" "$BIN" in.txt out.txt
    start_terminal
    record_output
    go
    wait_file "$W/status"
    wait_screen '^Analysiert'
    [ "$(cat "$W/status")" = 0 ] || fail "$term: exit status $(cat "$W/status")"
    wait_recorded "Analysiert:"
    LC_ALL=C grep -aq $'\e' "$W/raw" && fail "$term: an escape sequence was written"
    expect_screen "$(expected_screen 100)"
    expect_modes_restored
  done
  command -v script >/dev/null 2>&1 || return
  list progress 2001 >"$W/small.txt"
  local feeder elapsed
  cd "$W" || exit 1
  mkfifo silent
  for term in "TERM=dumb" "-u TERM"; do
    sleep 8 >silent &
    feeder=$!
    timeout 60 script -qfec "stty rows 24 cols 80; start=\$(date +%s%N); env $term \
LC_ALL=C.UTF-8 '$BIN' small.txt o.txt; echo ms=\$(((\$(date +%s%N) - start) / 1000000))" \
      /dev/null <silent >session 2>&1
    kill "$feeder" 2>/dev/null
    elapsed=$(tr -d '\r' <session | sed -n 's/^ms=//p')
    [ -n "$elapsed" ] && [ "$elapsed" -lt 1500 ] || fail "$term: the run took ${elapsed:-?} ms"
    grep -aq 'Suche Wörter\.\.\.OK\.' session || fail "$term: $(cat -A session)"
    LC_ALL=C grep -aq $'\e' session && fail "$term: an escape sequence was written"
  done
}

tty_background_job() {
  # A run in the background, as `lautdreher ... </dev/null & wait` in a shell with job
  # control: autowrap stays as it is for the job in front, and the search line ends
  # whole, "OK." included, also where it fills the row exactly.
  list progress 20001 >"$W/in.txt"
  local columns
  for columns in 18 100; do
    next_round
    cat >"$W/pane.sh" <<PANE
cd "$W"
set -m
stty -g > before
while [ ! -e go ]; do sleep 0.05; done
env LC_ALL=C.UTF-8 "$BIN" in.txt out.txt </dev/null &
set +m
wait \$!
echo \$? > status
stty -g > after
PANE
    start_terminal_sized "$columns" 30
    record_output
    go
    wait_file "$W/status"
    wait_screen '^Analysiert'
    [ "$(cat "$W/status")" = 0 ] || fail "$columns: exit status $(cat "$W/status")"
    wait_recorded "Analysiert:"
    grep -aqF $'\e[?7l' "$W/raw" && fail "$columns: autowrap switched off in the background"
    expect_screen "$(expected_screen "$columns")"
    expect_modes_restored
  done
}

# --- escape while loading, result into a pipe, a typed list stopped, help pages, the sort --

tty_escape_during_load() {
  # Escape typed while the list loads (or before the program starts), Enter 0.3 s after it,
  # both before the search's first poll: the line's cursor query reads them together with
  # its answer, and they piled up unread all the same. Escape then Enter is no Alt+Enter:
  # the search aborts.
  { list slow; list slow; list slow; } >"$W/in.txt"
  local when
  for when in before loading; do
    next_round
    write_pane "$BIN" in.txt out.txt
    start_terminal
    if [ "$when" = before ]; then
      type_bytes 1b
      sleep 0.3
      type_bytes 0d
      go
    else
      go
      wait_screen '^Lade Indatei "in.txt"\.\.\.'
      type_bytes 1b
      sleep 0.3
      type_bytes 0d
      wait_file "$W/pid"
      hold_sorting_program "$when: the search began before the keys"
      release_program
    fi
    expect_escape_abort "$when"
  done
}

tty_result_into_pipe() {
  # The result on standard output (Outdatei "-") into a pager that reads the same terminal:
  # the console goes to standard error, the terminal, but the keyboard and its modes are
  # the pager's. It takes a key without Enter, and the shell has its modes back afterwards.
  list slow >"$W/in.txt"
  write_pager
  write_pane "$BIN" /A /T in.txt - "| (sleep 0.3; sh pager.sh)"
  start_terminal
  go
  wait_file "$W/pager_ready"
  screen | grep -q '^Analysiert: ' || fail "the console did not go to the terminal"
  expect_pager_takes_a_key
}

tty_result_on_the_terminal() {
  # The result on standard output (Outdatei "-") on the terminal that shows the console:
  # it starts on a line of its own, and "OK." follows it.
  printf 'Rabe\nReba\nTabu\nTuba\n' >"$W/in.txt"
  write_pane "$BIN" /T in.txt -
  start_terminal
  go
  wait_file "$W/status"
  wait_screen '^Analysiert: 4 \| Gefunden: 2'
  [ "$(cat "$W/status")" = 0 ] || fail "exit status $(cat "$W/status")"
  screen | grep -A3 -F 'Speichere Outdatei "-"' >"$W/saving"
  printf '%s\n' 'Speichere Outdatei "-"...' 'Rabe    Reba' 'Tabu    Tuba' 'OK.' >"$W/expected"
  cmp -s "$W/saving" "$W/expected" ||
    fail "the result did not start on a line of its own: $(cat -A "$W/saving")"
  expect_modes_restored
}

tty_result_into_pipe_closed_early() {
  # The result on standard output into `head -1` from a terminal run: the run ends by
  # SIGPIPE (141 with pipefail) without a report, and the terminal has its modes back.
  # About 10000 pairs: more than a pipe holds.
  list progress 1000001 >"$W/in.txt"
  cat >"$W/pane.sh" <<EOF
cd "$W"
stty -g > before
while [ ! -e go ]; do sleep 0.05; done
bash -c 'set -o pipefail; env LC_ALL=C.UTF-8 "$BIN" /A /T in.txt - | head -1 >head.out; echo \$? > status'
stty -g > after
EOF
  start_terminal
  go
  wait_file "$W/status"
  [ "$(cat "$W/status")" = 141 ] || fail "exit status $(cat "$W/status")"
  [ -s "$W/head.out" ] || fail "head got no line"
  screen | grep -q 'Laufzeitfehler\|Fehler!' && fail "a report was written"
  expect_modes_restored
}

tty_typed_list_into_pipe_terminated() {
  # The list typed on a terminal whose keys the program leaves alone (the result goes into
  # a pipe) and which reads single keys without echo: the terminal reads lines with echo
  # while the list is typed, and a SIGTERM meanwhile gives it its own modes back.
  cat >"$W/pane.sh" <<PANE
cd "$W"
stty -icanon -echo
stty -g > before
(sh -c 'echo \$\$ > pid; exec "\$@"' run env LC_ALL=C.UTF-8 "$BIN" - -; echo \$? > status) |
  cat > result
stty -g > after
PANE
  start_terminal
  wait_screen '^Lade Indatei "-"\.\.\.'
  local all
  all=$(stty -F "$PANE_TTY" -a)
  echo "$all" | grep -Eq '(^| )icanon( |$)' || fail "no line input while typing: $all"
  echo "$all" | grep -Eq '(^| )echo( |$)' || fail "no echo while typing: $all"
  type_bytes 4b 61 74 65 72 0d
  wait_screen 'Kater$' 30
  kill -TERM "$(cat "$W/pid")"
  wait_file "$W/status"
  [ "$(cat "$W/status")" = 143 ] || fail "exit status $(cat "$W/status"), expected 143"
  wait_file "$W/after"
  [ "$(cat "$W/before")" = "$(cat "$W/after")" ] ||
    fail "modes before $(cat "$W/before"), after $(cat "$W/after")"
}

tty_typed_list_stopped_and_continued() {
  # The list typed on the terminal (Indatei "-"): Ctrl+Z and fg while it is typed leave
  # the terminal reading lines with echo, so the typing shows and Ctrl+D ends the list.
  cat >"$W/pane.sh" <<PANE
cd "$W"
set -m
stty -g > before
sh -c 'echo \$\$ > pid; exec "\$@"' run env LC_ALL=C.UTF-8 "$BIN" - out.txt
echo \$? > stopped_status
echo "job stopped"
while [ ! -e go ]; do sleep 0.05; done
fg
echo \$? > status
stty -g > after
PANE
  start_terminal
  wait_screen '^Lade Indatei "-"\.\.\.'
  type_bytes 4b 61 74 65 72 0d
  wait_screen 'Kater$' 30
  type_bytes 1a
  wait_file "$W/stopped_status"
  [ "$(cat "$W/stopped_status")" = 148 ] || fail "not stopped: status $(cat "$W/stopped_status")"
  wait_screen '^job stopped$'
  go
  local tries=100
  until ps -o stat= -p "$(cat "$W/pid")" 2>/dev/null | grep -q '^[RS]'; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || die "the program did not continue"
    sleep 0.1
  done
  sleep 0.3
  local all
  all=$(stty -F "$PANE_TTY" -a)
  echo "$all" | grep -Eq '(^| )icanon( |$)' || fail "no line input after fg: $all"
  echo "$all" | grep -Eq '(^| )echo( |$)' || fail "no echo after fg: $all"
  type_bytes 4b 65 74 61 72 0d
  wait_screen 'Ketar$' 30
  type_bytes 04
  wait_file "$W/status" 60
  [ "$(cat "$W/status")" = 0 ] || fail "exit status after fg $(cat "$W/status")"
  wait_screen '^Analysiert: 2 \| Gefunden: 1$' 30
  grep -aq 'Kater' "$W/out.txt" || fail "the result holds no pair: $(cat -A "$W/out.txt")"
  expect_modes_restored
}

tty_help_pages_count_rows() {
  # In a window 60 columns wide and 10 rows high most help lines take two rows: each page
  # fits on the screen, so at every prompt the page's first line is still in view.
  write_pane "$BIN" --help
  start_terminal_sized 60 10
  go
  local first prompt='^Taste drücken zum Fortsetzen\.\.\.$' pages=0
  for first in '^lautdreher V' '^enthalten\. Anschlie' '^Indatei     ='; do
    wait_screen "$prompt"
    pages=$((pages + 1))
    tmux -S "$SOCKET" capture-pane -p -t t | grep -Eq "$first" ||
      fail "page $pages: its first line scrolled away: $(tmux -S "$SOCKET" capture-pane -p -t t)"
    tmux -S "$SOCKET" clear-history -t t
    tmux -S "$SOCKET" send-keys -t t -R
    type_bytes 0d
    sleep 0.3
  done
  wait_file "$W/status" 30
  [ "$(cat "$W/status")" = 0 ] || fail "exit status $(cat "$W/status")"
  screen | grep -q '^Beispiel: ' || fail "the help did not end"
  expect_modes_restored
}

tty_sort_shows_it_works() {
  # While a long list is sorted, a mark behind "0,00%" turns, at most a few times a second;
  # the search's figures write over it, and the line ends as "Suche Wörter...OK.".
  { list slow; list slow; list slow; } >"$W/in.txt"
  write_pane "$BIN" in.txt out.txt /A
  start_terminal
  record_output
  go
  wait_screen "$SORTING [|/\\\\-]$"
  wait_screen "$FIGURE"
  screen | grep -E 'Suche Wörter' | tail -n 1 | grep -Eqx "$FIGURE" ||
    fail "the mark stayed behind the figure: $(screen | grep 'Suche Wörter')"
  wait_file "$W/status"
  wait_screen '^Analysiert: '
  [ "$(cat "$W/status")" = 0 ] || fail "exit status $(cat "$W/status")"
  screen | grep -qx 'Suche Wörter\.\.\.OK\.' || fail "no line 'Suche Wörter...OK.'"
  wait_recorded "Analysiert:"
  # Each turn is one write along the row to the column behind "0,00%" (21).
  local turns kinds
  turns=$(grep -aoE $'\r\e\\[20C [|/\\\\-]\r' "$W/raw" | wc -l)
  kinds=$(grep -aoE $'\r\e\\[20C [|/\\\\-]\r' "$W/raw" | sort -u | wc -l)
  [ "$turns" -ge 2 ] && [ "$kinds" -ge 2 ] || fail "the mark did not turn: $turns turns"
  # Sorting 6 million lines takes this machine a few seconds, never 30.
  [ "$turns" -le 120 ] || fail "the mark turned $turns times"
  # Between two turns at least 0.25 s pass: the figures are never written in between.
  grep -aoE $'\e\\[20C [|/\\\\-]|\e\\[15C[0-9]' "$W/raw" | awk '/15C/ { f = 1 } /20C/ && f { bad = 1 }
    END { exit bad }' || fail "a mark was written after the figures began"
  expect_modes_restored
}

tty_error_while_the_line_works() {
  # An error while the search prepares (memory runs out) leaves its line open: the turning
  # mark goes, so that the screen reads as a redirected run does, the figure and then the
  # error on a line of its own.
  write_pane "$PROBE" working=700 line= "'line=EOutOfMemory: Zu wenig Arbeitsspeicher'"
  start_terminal
  record_output
  go
  wait_file "$W/status"
  wait_screen '^EOutOfMemory'
  wait_recorded "EOutOfMemory"
  grep -aqE $'\r\e\\[20C [|/\\\\-]\r' "$W/raw" || fail "the mark never turned"
  local shown
  shown=$(screen | grep -A1 'Suche Wörter')
  [ "$shown" = "$(printf '%s\n' 'Suche Wörter...0,00%' 'EOutOfMemory: Zu wenig Arbeitsspeicher')" ] ||
    fail "the line reads: $shown"
  expect_modes_restored
}

# --- Escape in every step: the load, the sort, a list without candidates -----------------

# Milliseconds from $1 (date +%s%N) until the status file appears (at most 30 s).
ms_until_status() {
  local from=$1 tries=1500
  while [ ! -s "$W/status" ] && [ "$tries" -gt 0 ]; do
    sleep 0.02
    tries=$((tries - 1))
  done
  echo $((($(date +%s%N) - from) / 1000000))
}

# The run ended by Escape within a second of the key (typed at $2), without a figure of the
# search: the step in hand stopped, threads and all.
expect_prompt_abort() {
  local label=$1 from=$2 elapsed
  elapsed=$(ms_until_status "$from")
  [ "$elapsed" -le 1000 ] || fail "$label: the run ended $elapsed ms after Escape"
  echo "$label: ended $elapsed ms after Escape"
  expect_escape_abort "$label"
  screen | grep -qx 'Lade Indatei "in.txt"\.\.\.OK\.' || fail "$label: no 'Lade Indatei ...OK.'"
  wait_recorded "abgebrochen"
  grep -aqE $'\e\\[15C[0-9]' "$W/raw" && fail "$label: the search showed a figure"
}

tty_escape_during_reading() {
  # The list comes from a FIFO a line every tenth of a second, so the program stays in the
  # load for a minute: Escape ends it between two reads.
  mkfifo "$W/in.txt"
  (for i in $(seq 600); do echo "Rabe$i"; sleep 0.1; done >"$W/in.txt") 2>/dev/null &
  local feeder=$!
  write_pane "$BIN" in.txt out.txt
  start_terminal
  record_output
  go
  wait_screen '^Lade Indatei "in.txt"\.\.\.$'
  sleep 0.5
  type_bytes 1b
  expect_prompt_abort "reading" "$(date +%s%N)"
  kill "$feeder" 2>/dev/null
}

tty_escape_during_sort() {
  # While 6 million lines are sorted (the mark behind "0,00%" turns), Escape ends the sort
  # on all threads; on one thread alone as well (taskset, where it is installed).
  { list slow; list slow; list slow; } >"$W/in.txt"
  local how
  for how in all one; do
    next_round
    if [ "$how" = one ]; then
      command -v taskset >/dev/null 2>&1 || continue
      write_pane taskset -c 0 "$BIN" in.txt out.txt /A
    else
      write_pane "$BIN" in.txt out.txt /A
    fi
    start_terminal
    record_output
    go
    wait_screen "$SORTING [|/\\\\-]\$"
    type_bytes 1b
    expect_prompt_abort "sort on $how" "$(date +%s%N)"
  done
}

tty_escape_without_candidates() {
  # A list without a single candidate, from standard input so that the load does not look
  # at the keys: Escape typed before the start still ends the run, in the search step.
  printf 'Rabe und Reba\nab\n' >"$W/in.txt"
  write_pane "$BIN" - out.txt "<in.txt"
  start_terminal
  type_bytes 1b
  sleep 0.3
  go
  expect_escape_abort "no candidates"
  screen | grep -qx 'Lade Indatei "-"\.\.\.OK\.' || fail "no 'Lade Indatei \"-\"...OK.'"
}

tty_fault_restores_at_once() {
  # A fault (SIGSEGV, SIGBUS, SIGABRT) while a cursor answer is outstanding on a terminal
  # that never answers: the terminal gets its modes back at once, without the 2 s wait for
  # the answer that a terminating signal (SIGTERM) still grants it. Each row: the signal,
  # its number, and whether the run may wait for the answer.
  command -v script >/dev/null 2>&1 || { echo "script is not installed: skipped"; exit 77; }
  cd "$W" || exit 1
  mkfifo silent
  local row name number waits feeder elapsed status
  for row in "SEGV 11 0" "BUS 7 0" "ABRT 6 0" "TERM 15 1"; do
    set -- $row
    name=$1 number=$2 waits=$3
    rm -f before after
    sleep 8 >silent &
    feeder=$!
    timeout 60 script -qfec "ulimit -c 0; stty rows 24 cols 80; stty -g > before; \
start=\$(date +%s%N); env LC_ALL=C.UTF-8 '$PROBE' text=Ab cursor signal=$number; \
echo status=\$?; echo ms=\$(((\$(date +%s%N) - start) / 1000000)); stty -g > after" \
      /dev/null <silent >session 2>&1
    kill "$feeder" 2>/dev/null
    status=$(tr -d '\r' <session | sed -n 's/^status=//p')
    elapsed=$(tr -d '\r' <session | sed -n 's/^ms=//p')
    [ "$status" = $((128 + number)) ] || fail "$name: exit status ${status:-?}: $(cat -A session)"
    [ -s before ] && [ "$(cat before)" = "$(cat after)" ] ||
      fail "$name: modes before $(cat before), after $(cat after)"
    # The query's own time-out is 0.5 s; the wait for a late answer ends 2 s after it.
    if [ "$waits" = 0 ]; then
      [ -n "$elapsed" ] && [ "$elapsed" -lt 1400 ] || fail "$name: the run took ${elapsed:-?} ms"
    else
      [ -n "$elapsed" ] && [ "$elapsed" -ge 1900 ] || fail "$name: the run took ${elapsed:-?} ms"
    fi
  done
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

