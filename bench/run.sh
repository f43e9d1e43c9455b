#!/usr/bin/env bash
# Benchmark of lautdreher: full runs of the binary against the sort floor (read the file,
# compute the collation sort keys, sort them), against the one-thread program of commit
# a9639ef and against GNU sort of the same list, on generated word lists and on the Debian
# dictionaries. Prints a Markdown table. See bench/README.md.
#
#   bench/run.sh [--smoke] [--build DIR] [--no-build] [--data DIR] [--no-compare]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
MODE=full
BUILD="$ROOT/build-bench"
DATA=""
BUILD_IT=1
COMPARE=1
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) MODE=smoke ;;
    --build) BUILD=$2; shift ;;
    --no-build) BUILD_IT=0 ;;
    --data) DATA=$2; shift ;;
    --no-compare) COMPARE=0 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
DATA=${DATA:-$BUILD/bench-data}
export LC_ALL=${BENCH_LOCALE:-C.UTF-8}

if [ "$BUILD_IT" = 1 ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF \
    -DLAUTDREHER_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j2 --target lautdreher wordgen sortfloor measure search_compare >/dev/null
fi
BIN="$BUILD/app/lautdreher"
GEN="$BUILD/bench/wordgen"
FLOOR="$BUILD/bench/sortfloor"
MEASURE="$BUILD/bench/measure"
COMPARE_BIN="$BUILD/bench/search_compare"
# The one-thread program of commit a9639ef, built once into the benchmark's folder and kept
# (its results differ by the complete search: only its times are compared).
BASE_SRC="$BUILD/baseline-a9639ef"
BASE="$BASE_SRC/build/app/lautdreher"
# The smoke run (a test) leaves it out: building it takes minutes.
if [ "$MODE" = smoke ]; then
  BASE=""
elif [ ! -x "$BASE" ]; then
  mkdir -p "$BASE_SRC"
  git -C "$ROOT" archive a9639ef | tar -x -C "$BASE_SRC"
  cmake -S "$BASE_SRC" -B "$BASE_SRC/build" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF >/dev/null
  cmake --build "$BASE_SRC/build" -j2 --target lautdreher >/dev/null
fi
SORT=$(command -v sort)
for f in "$BIN" ${BASE:+"$BASE"} "$GEN" "$FLOOR" "$MEASURE" "$COMPARE_BIN"; do
  [ -x "$f" ] || { echo "missing $f (build first, or drop --no-build)" >&2; exit 2; }
done
mkdir -p "$DATA/out"

# name file repeats switch (empty: the default run; /A: the complete search)
LISTS=()
add_generated() {  # count repeats [switch]
  local file="$DATA/words-$1.txt"
  [ -s "$file" ] || "$GEN" "$1" 20190101 >"$file"
  LISTS+=("gen $1${3:+ $3}|$file|$2|${3:-}")
}
add_dictionaries() {  # [switch]
  for dict in ngerman american-english; do
    if [ -s "/usr/share/dict/$dict" ]; then
      LISTS+=("$dict${1:+ $1}|/usr/share/dict/$dict|7|${1:-}")
    elif [ -z "${1:-}" ]; then
      echo "note: /usr/share/dict/$dict missing (apt-get install -y wngerman wamerican)" >&2
    fi
  done
}
if [ "$MODE" = smoke ]; then
  add_generated 10000 1
  add_generated 100000 1
  add_generated 100000 1 /A
else
  add_generated 10000 5
  add_generated 100000 5
  add_generated 1000000 7
  add_generated 10000000 3
  add_dictionaries
  add_generated 1000000 7 /A
  add_generated 10000000 3 /A
  add_dictionaries /A
fi

# The figures are computed and printed with a point, whatever the locale of the runs.
awk() { LC_ALL=C command awk "$@"; }
printf() { LC_ALL=C builtin printf "$@"; }
field() { sed -E "s/.*$1=([^ ]+).*/\1/"; }
cpu() { awk -v u="$(echo "$1" | field user_s)" -v s="$(echo "$1" | field sys_s)" 'BEGIN { printf "%.3f", u + s }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
median() { tr ' ' '\n' | grep . | LC_ALL=C sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "# Lautdreher benchmark ($MODE)"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- machine: $(uname -srm); $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ //'); $(nproc) cores; $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- locale: $LC_ALL; ICU $(pkg-config --modversion icu-uc 2>/dev/null || echo '?')"
echo "- threads: $(nproc) processors in the affinity mask"
echo "- each repeat runs the floor, the full program, the one-thread program of a9639ef and"
echo "  \`sort LIST -o /dev/null\`; times are the best of the repeats, ratios the median of the"
echo "  repeats' ratios (full / other, wall); cpu = user + sys; peak = maximum resident set;"
echo "  rows with /A run the complete search (lautdreher /A LIST OUT)"
echo
echo "| list | lines | runs | full wall s | full cpu s | full sys s | floor wall s | floor cpu s | ratio wall | ratio cpu | / a9639ef wall | / sort wall | a9639ef sys s | full peak MiB | a9639ef peak MiB | floor peak MiB | UTF-16 + keys MiB | peak / (UTF-16 + keys) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
declare -A CPU_FULL CPU_FLOOR
failed=0
for entry in "${LISTS[@]}"; do
  IFS='|' read -r name file repeats switch <<<"$entry"
  out="$DATA/out/$(basename "$file")${switch:+.A}.out"
  best_full_wall="" best_full_cpu="" best_floor_wall="" best_floor_cpu="" full_rss=0 floor_rss=0 sizes=""
  wall_ratios="" cpu_ratios="" base_ratios="" sort_ratios="" best_full_sys="" best_base_sys="" base_rss=0
  for ((r = 0; r < repeats; ++r)); do
    floor_line=$("$MEASURE" --stdout "$DATA/out/floor.txt" -- "$FLOOR" "$file")
    full_line=$("$MEASURE" -- "$BIN" ${switch:+"$switch"} "$file" "$out")
    base_line="wall_s=0 user_s=0 sys_s=0 maxrss_kb=0"
    if [ -n "$BASE" ]; then
      base_line=$("$MEASURE" -- "$BASE" ${switch:+"$switch"} "$file" "$out.a9639ef")
    fi
    sort_line=$("$MEASURE" -- "$SORT" "$file" -o /dev/null)
    sizes=$(cat "$DATA/out/floor.txt")
    if [ "$(echo "$full_line" | field status)" != 0 ] || [ "$(echo "$floor_line" | field status)" != 0 ] ||
       ! tail -c 200 "$out" | grep -q 'Analysiert:'; then
      echo "FAILED: $name ($full_line / $floor_line)" >&2
      failed=1
      continue 2
    fi
    full_wall=$(echo "$full_line" | field wall_s)
    floor_wall=$(echo "$floor_line" | field wall_s)
    full_cpu=$(cpu "$full_line")
    floor_cpu=$(cpu "$floor_line")
    wall_ratios="$wall_ratios $(div "$full_wall" "$floor_wall")"
    base_ratios="$base_ratios $(div "$full_wall" "$(echo "$base_line" | field wall_s)")"
    sort_ratios="$sort_ratios $(div "$full_wall" "$(echo "$sort_line" | field wall_s)")"
    best_full_sys=$(min "$(echo "$full_line" | field sys_s)" "$best_full_sys")
    best_base_sys=$(min "$(echo "$base_line" | field sys_s)" "$best_base_sys")
    base_rss=$(echo "$base_line" | field maxrss_kb)
    cpu_ratios="$cpu_ratios $(div "$full_cpu" "$floor_cpu")"
    best_full_wall=$(min "$full_wall" "$best_full_wall")
    best_full_cpu=$(min "$full_cpu" "$best_full_cpu")
    best_floor_wall=$(min "$floor_wall" "$best_floor_wall")
    best_floor_cpu=$(min "$floor_cpu" "$best_floor_cpu")
    full_rss=$(echo "$full_line" | field maxrss_kb)
    floor_rss=$(echo "$floor_line" | field maxrss_kb)
  done
  lines=$(echo "$sizes" | field lines)
  base=$(awk -v u="$(echo "$sizes" | field utf16_bytes)" -v k="$(echo "$sizes" | field key_bytes)" 'BEGIN { print u + k }')
  CPU_FULL[$name]=$best_full_cpu
  CPU_FLOOR[$name]=$best_floor_cpu
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %.0f | %.0f | %.1f | %s |\n' \
    "$name" "$lines" "$repeats" "$best_full_wall" "$best_full_cpu" "$best_full_sys" "$best_floor_wall" "$best_floor_cpu" \
    "$(echo "$wall_ratios" | median)" "$(echo "$cpu_ratios" | median)" \
    "$(echo "$base_ratios" | median)" "$(echo "$sort_ratios" | median)" "$best_base_sys" \
    "$(awk -v k="$full_rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$base_rss" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$floor_rss" 'BEGIN { print k / 1024 }')" \
    "$(awk -v b="$base" 'BEGIN { print b / 1048576 }')" "$(div "$((full_rss * 1024))" "$base")"
done
echo

if [ -n "${CPU_FULL[gen 10000000]:-}" ] && [ -n "${CPU_FULL[gen 1000000]:-}" ]; then
  echo "Growth from 10^6 to 10^7 words (best cpu times): full x$(div "${CPU_FULL[gen 10000000]}" "${CPU_FULL[gen 1000000]}"), floor x$(div "${CPU_FLOOR[gen 10000000]}" "${CPU_FLOOR[gen 1000000]}"), n log n x$(awk 'BEGIN { printf "%.2f", 10 * log(1e7) / log(1e6) }')."
  echo
fi

if [ "$COMPARE" = 1 ]; then
  size=$([ "$MODE" = smoke ] && echo 10000 || echo 1000000)
  line=$("$COMPARE_BIN" "$DATA/words-$size.txt") || { echo "FAILED: search_compare: $line" >&2; failed=1; }
  echo "Pair search against the plain forward scan, gen $size (FindPairs only, in process, median of 3):"
  echo
  echo "    $line"
  echo
  # The plain complete search scans the whole list for every word that qualifies:
  # quadratic, so only on the small list.
  line=$("$COMPARE_BIN" --complete "$DATA/words-10000.txt") ||
    { echo "FAILED: search_compare --complete: $line" >&2; failed=1; }
  echo "Complete search (/A) against the plain scan without early stop, gen 10000:"
  echo
  echo "    $line"
  echo
fi
exit $failed
