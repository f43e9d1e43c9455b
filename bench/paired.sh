#!/usr/bin/env bash
# Paired whole runs: every repeat runs each variant once, the order rotating from repeat
# to repeat, so that a shared machine's load falls on all of them alike. Prints, per
# variant, the medians of wall, user and system time (seconds) and of the peak resident set
# (MiB), measured with /usr/bin/time, and checks that every variant wrote the same result
# file (the transcripts are not compared: their first line names the program's file).
#
#   bench/paired.sh [-n REPEATS] [-s SWITCHES] LIST LABEL=COMMAND [LABEL=COMMAND ...]
#
# COMMAND is the program to run, with anything before it (`env LD_PRELOAD=... prog`); it
# gets SWITCHES (for example "/A"), LIST and a result file. The locale is the caller's
# (LC_ALL=de_DE.UTF-8 bench/paired.sh ...).
set -euo pipefail

REPEATS=5
SWITCHES=""
while getopts "n:s:" opt; do
  case $opt in
    n) REPEATS=$OPTARG ;;
    s) SWITCHES=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || { sed -n '2,12p' "$0"; exit 2; }
LIST=$(realpath "$1")
shift
[ -x /usr/bin/time ] || { echo "paired.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
labels=()
commands=()
for v in "$@"; do
  labels+=("${v%%=*}")
  commands+=("${v#*=}")
done
count=${#labels[@]}

for ((r = 0; r < REPEATS; r++)); do
  for ((k = 0; k < count; k++)); do
    i=$(((r + k) % count))
    # Every variant writes the same result name; the result is moved aside after the run.
    rm -f "$WORK/result.out"
    # shellcheck disable=SC2086 # the command and the switches are word lists on purpose
    /usr/bin/time -f '%e %U %S %M' -a -o "$WORK/${labels[i]}.times" \
      ${commands[i]} $SWITCHES "$LIST" "$WORK/result.out" >/dev/null 2>&1 || true
    mv -f "$WORK/result.out" "$WORK/${labels[i]}.result" 2>/dev/null || true
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '| variant | runs | wall s | user s | sys s | peak MiB | same result file |\n|---|---:|---:|---:|---:|---:|---|\n'
for ((i = 0; i < count; i++)); do
  t="$WORK/${labels[i]}.times"
  grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$t" >"$t.clean" || true
  same=yes
  cmp -s "$WORK/${labels[i]}.result" "$WORK/${labels[0]}.result" || same=no
  printf '| %s | %d | %s | %s | %s | %s | %s |\n' "${labels[i]}" "$(wc -l <"$t.clean")" \
    "$(cut -d' ' -f1 "$t.clean" | median)" "$(cut -d' ' -f2 "$t.clean" | median)" \
    "$(cut -d' ' -f3 "$t.clean" | median)" \
    "$(cut -d' ' -f4 "$t.clean" | median | awk '{ printf "%.0f", $1 / 1024 }')" "$same"
done
