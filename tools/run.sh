#!/usr/bin/env bash
# Installs what is missing, builds lautdreher in Release and runs it. Without arguments it
# runs on the bundled sample word list and writes the result to build-run/beispiel.out (a
# build folder, ignored by git, so the working tree stays clean), then shows it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build-run" -DCMAKE_BUILD_TYPE=Release -DLAUTDREHER_TESTS=OFF >/dev/null
cmake --build "$root/build-run" -j2 --target lautdreher >/dev/null
if (($#)); then
  exec "$root/build-run/app/lautdreher" "$@"
fi
result="$root/build-run/beispiel.out"
"$root/build-run/app/lautdreher" "$root/data/beispiel.txt" "$result"
echo "--- $result:"
cat "$result"
