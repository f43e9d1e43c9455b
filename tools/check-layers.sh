#!/bin/bash
# Checks the include rule of the source tree: app/ may include lib/ and rtl/, lib/ only
# rtl/, rtl/ nothing above it; inside rtl/ the rooms build on each other in one direction
# (memory, threads <- text <- files <- process). Prints every include that breaks it.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
rank() {
  case $1 in
    rtl/memory) echo 0 ;; rtl/threads) echo 1 ;; rtl/text) echo 2 ;;
    rtl/files) echo 3 ;; rtl/process) echo 4 ;; lib) echo 10 ;; app) echo 20 ;;
    *) echo -1 ;;
  esac
}
status=0
for f in rtl/*/*.h rtl/*/*.cpp lib/*.h lib/*.cpp app/*.h app/*.cpp; do
  case $f in *_test.cpp) continue ;; esac
  own=$(dirname "$f")
  own_rank=$(rank "$own")
  if [ "$own_rank" -lt 0 ]; then
    echo "check-layers: $f lies in a folder without a place in the order"; status=1; continue
  fi
  while IFS= read -r inc; do
    dir=$(dirname "$inc")
    r=$(rank "$dir")
    if [ "$r" -lt 0 ]; then
      echo "check-layers: $f includes $inc, which lies in no known folder"; status=1
    elif [ "$dir" != "$own" ] && [ "$r" -ge "$own_rank" ]; then
      echo "check-layers: $f includes $inc, which lies in a layer above or beside it"; status=1
    fi
  done < <(sed -n 's/^#include "\(\(rtl\|lib\|app\)\/[^"]*\)".*/\1/p' "$f")
done
[ $status -eq 0 ] && echo "check-layers: every include goes down the layers"
exit $status
