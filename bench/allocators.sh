#!/usr/bin/env bash
# The kept large blocks against general-purpose allocators: the program as built (large
# arrays from the kept blocks), and a build without the kept blocks on glibc's malloc, on
# mimalloc and on jemalloc (Debian's libmimalloc2.0 and libjemalloc2, preloaded). Paired
# whole runs with bench/paired.sh on the 10^7-word list.
#
#   bench/allocators.sh [-n REPEATS] [-s SWITCHES] [--build DIR]   (as root: installs the two)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build-bench"
ARGS=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift ;;
    *) ARGS+=("$1") ;;
  esac
  shift
done
if ! dpkg -s libmimalloc2.0 libjemalloc2 >/dev/null 2>&1; then
  apt-get install -y libmimalloc2.0 libjemalloc2 >/dev/null
fi
MIMALLOC=$(dpkg -L libmimalloc2.0 | grep -m1 'libmimalloc\.so\.2$')
JEMALLOC=$(dpkg -L libjemalloc2 | grep -m1 'libjemalloc\.so\.2$')
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF \
  -DLAUTDREHER_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target lautdreher wordgen >/dev/null
cmake -S "$ROOT" -B "$BUILD-plain" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF \
  -DLAUTDREHER_KEPT_BLOCKS=OFF >/dev/null
cmake --build "$BUILD-plain" -j2 --target lautdreher >/dev/null
LIST="$BUILD/bench-data/words-10000000.txt"
mkdir -p "$(dirname "$LIST")"
[ -s "$LIST" ] || "$BUILD/bench/wordgen" 10000000 20190101 >"$LIST"
PLAIN="$BUILD-plain/app/lautdreher"
"$ROOT/bench/paired.sh" "${ARGS[@]}" "$LIST" \
  "kept-blocks=$BUILD/app/lautdreher" \
  "glibc=$PLAIN" \
  "mimalloc=env LD_PRELOAD=$MIMALLOC $PLAIN" \
  "jemalloc=env LD_PRELOAD=$JEMALLOC $PLAIN"
