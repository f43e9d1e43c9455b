#!/bin/bash
# Compares two builds of the program run for run: the result file, redirected standard
# output, standard error and the exit status, byte for byte (cmp), on the sample list and
# the Debian dictionaries, each with no switch, /A, /T and /A /T, under C.UTF-8 and
# de_DE.UTF-8. For a change that must not change what the program does.
#
#   bash tools/compare-runs.sh OLD_BINARY NEW_BINARY [LIST...]
#
# The dictionaries come with apt-get install -y wngerman wogerman wamerican wfrench
# witalian wspanish; a list that is missing is named and left out. Prints one line per
# difference and a count at the end; exits 1 when any run differs.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY [LIST...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
if [ $# -gt 0 ]; then
  lists=("$@")
else
  lists=("$root/data/beispiel.txt")
  for name in ngerman ogerman american-english french italian spanish; do
    lists+=("/usr/share/dict/$name")
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The banner names the executable: both run under the same name.
mkdir -p "$work/old/bin" "$work/new/bin"
cp "$old" "$work/old/bin/lautdreher"
cp "$new" "$work/new/bin/lautdreher"

runs=0
differences=0
for list in "${lists[@]}"; do
  if [ ! -r "$list" ]; then
    echo "missing: $list" >&2
    continue
  fi
  for switches in "" "/A" "/T" "/A /T"; do
    for loc in C.UTF-8 de_DE.UTF-8; do
      for side in old new; do
        dir="$work/$side/run"
        rm -rf "$dir" && mkdir -p "$dir"
        # shellcheck disable=SC2086 # the switches are separate words
        (cd "$dir" && LC_ALL=$loc "$work/$side/bin/lautdreher" $switches "$list" out.txt \
          </dev/null >stdout 2>stderr; echo $? >status)
      done
      runs=$((runs + 1))
      label="$(basename "$list") [${switches:-none}] $loc"
      for part in out.txt stdout stderr status; do
        if [ -e "$work/old/run/$part" ] || [ -e "$work/new/run/$part" ]; then
          if ! cmp -s "$work/old/run/$part" "$work/new/run/$part"; then
            echo "differs: $label: $part"
            differences=$((differences + 1))
          fi
        fi
      done
    done
  done
done
echo "$runs runs compared, $differences differences"
[ "$differences" -eq 0 ]
