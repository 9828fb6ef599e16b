#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each on its committed corpus.
#   scripts/fuzz.sh replay    every corpus unit once: the same answer every run
#   scripts/fuzz.sh SECONDS   random fuzzing for SECONDS per target, from a
#                             copy of the corpus; a finding goes to fuzz/out/
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNATJOIN_FUZZ=ON -DNATJOIN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2
mkdir -p fuzz/out
for target in pipeline text; do
  binary=build-fuzz/fuzz/${target}_fuzz
  if [[ $mode == replay ]]; then
    units=(fuzz/corpus/$target/*)
    echo "replaying ${#units[@]} $target units"
    "$binary" -runs=0 -timeout=20 "${units[@]}" >fuzz/out/$target-replay.log 2>&1 ||
      { tail -30 fuzz/out/$target-replay.log; echo "fuzz target $target failed on its corpus"; exit 1; }
    continue
  fi
  corpus=$(mktemp -d)
  cp fuzz/corpus/$target/* "$corpus"/
  echo "fuzzing $target for ${mode}s"
  log=fuzz/out/$target.log
  status=0
  "$binary" -max_total_time="$mode" -max_len=4096 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="fuzz/out/$target-" "$corpus" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
  rm -rf "$corpus"
  if [[ $status != 0 ]]; then
    echo "fuzz target $target failed (status $status); see fuzz/out/"
    exit 1
  fi
done
