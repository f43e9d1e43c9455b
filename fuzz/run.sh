#!/usr/bin/env bash
# Fuzzes each target for a given time with libFuzzer (clang), then merges what it found
# into the saved corpus, minimised. The test command only replays that corpus.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]     default: 300 seconds, every target
#
# One target runs at a time (one core). A finding stops that target; its input is kept
# in build-fuzz/findings/<target>/ and the script ends with status 1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(loader encoder format pair_search param_class key_decoder)
fi

bash "$root/tools/install-deps.sh" --fuzz
build="$root/build-fuzz"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DLAUTDREHER_TESTS=OFF -DLAUTDREHER_FUZZ=libfuzzer -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

declare -A max_len=([loader]=4096 [encoder]=4096 [format]=16 [pair_search]=2048 [param_class]=512 [key_decoder]=256)
status=0
for t in "${targets[@]}"; do
  corpus="$root/fuzz/corpus/$t"
  grown="$build/grown/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$grown" "$findings"
  dict=()
  [[ -f "$root/fuzz/$t.dict" ]] && dict=(-dict="$root/fuzz/$t.dict")
  echo "== $t: ${seconds}s"
  if ! "$build/fuzz/fuzz_$t" "$grown" "$corpus" "${dict[@]}" -max_total_time="$seconds" \
      -max_len="${max_len[$t]:-4096}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" 2>"$build/$t.log"; then
    echo "   finding: see $build/$t.log and $findings/"
    status=1
    continue
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/$t.log" | sed 's/^/   /'
  # Keep the smallest set of inputs that covers what the old corpus and the new inputs cover.
  merged="$build/merged/$t"
  rm -rf "$merged" && mkdir -p "$merged"
  "$build/fuzz/fuzz_$t" -merge=1 "$merged" "$corpus" "$grown" "${dict[@]}" \
    -max_len="${max_len[$t]:-4096}" 2>>"$build/$t.log"
  rm -rf "$corpus" && mv "$merged" "$corpus"
  echo "   corpus: $(find "$corpus" -type f | wc -l) files, $(cat "$corpus"/* | wc -c) bytes"
done
exit "$status"
