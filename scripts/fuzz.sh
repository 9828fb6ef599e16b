#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each on its committed corpus.
#   scripts/fuzz.sh replay               every corpus unit once: the same
#                                        answer every run, closed by a line
#                                        "N passed, N failed"
#   scripts/fuzz.sh SECONDS [MAX_LEN]    random fuzzing for SECONDS per
#                                        target, from a copy of the corpus,
#                                        on inputs of up to MAX_LEN bytes
#                                        (default 4096); a finding goes to
#                                        fuzz/out/
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-60}
max_len=${2:-4096}
if [[ ! $mode =~ ^([0-9]+|replay)$ || ! $max_len =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh replay | SECONDS [MAX_LEN]" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNATJOIN_FUZZ=ON -DNATJOIN_TESTS=OFF >/dev/null
cmake --build build-fuzz -j2
mkdir -p fuzz/out

passed=0
failed=0
# Runs BINARY on each of the UNITS once, counting each unit as passed or
# failed. The units run in one process; when one fails, the process ends,
# and the units after it run in a new one, so that every unit is counted.
replay() {
  local target=$1 binary=$2
  shift 2
  local units=("$@") next=0 log=fuzz/out/$target-replay.log chunk=fuzz/out/$target-replay-chunk.log
  echo "replaying ${#units[@]} $target units"
  : >"$log"
  while ((next < ${#units[@]})); do
    local status=0 executed
    "$binary" -runs=0 -timeout=20 "${units[@]:next}" >"$chunk" 2>&1 || status=$?
    cat "$chunk" >>"$log"
    executed=$(grep -c '^Executed ' "$chunk" || true)
    passed=$((passed + executed))
    next=$((next + executed))
    ((status != 0)) || continue
    if ((next == ${#units[@]})); then
      # Every unit ran, and the process failed at its end (a leak, say):
      # the last unit takes the blame.
      passed=$((passed - 1))
      next=$((next - 1))
    fi
    failed=$((failed + 1))
    tail -30 "$chunk"
    echo "FAIL: fuzz target $target on ${units[next]} (status $status; log in $log)"
    next=$((next + 1))
  done
  rm -f "$chunk"
}

for target in pipeline text; do
  binary=build-fuzz/fuzz/${target}_fuzz
  if [[ $mode == replay ]]; then
    replay "$target" "$binary" fuzz/corpus/$target/*
    continue
  fi
  corpus=$(mktemp -d)
  cp fuzz/corpus/$target/* "$corpus"/
  echo "fuzzing $target for ${mode}s, inputs of up to $max_len bytes"
  log=fuzz/out/$target.log
  status=0
  "$binary" -max_total_time="$mode" -max_len="$max_len" -timeout=20 \
    -print_final_stats=1 -artifact_prefix="fuzz/out/$target-" "$corpus" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' "$log" || true
  rm -rf "$corpus"
  if [[ $status != 0 ]]; then
    echo "fuzz target $target failed (status $status); see fuzz/out/"
    exit 1
  fi
done
if [[ $mode == replay ]]; then
  echo "$passed passed, $failed failed"
  ((failed == 0))
fi
