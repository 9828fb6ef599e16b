#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60)
# on a copy of its committed corpus. Fails on any crash, hang or sanitizer
# report; the input that caused it is left in fuzz/out/.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNATJOIN_FUZZ=ON -DNATJOIN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2
mkdir -p fuzz/out
for target in pipeline text; do
  corpus=$(mktemp -d)
  cp fuzz/corpus/$target/* "$corpus"/
  echo "fuzzing $target for ${seconds}s"
  log=fuzz/out/$target.log
  status=0
  build-fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="fuzz/out/$target-" "$corpus" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
  rm -rf "$corpus"
  if [[ $status != 0 ]]; then
    echo "fuzz target $target failed (status $status); see fuzz/out/"
    exit 1
  fi
done
