#!/usr/bin/env bash
# Measures each piece of speed machinery off against on: builds natjoin with
# it switched off, then runs both builds in turn on the same input and
# prints the median of the paired ratios on / off (below 1: the machinery
# pays).
#
# Usage: bench/onoff.sh [RUNS] [SHAPE[:SCALE]...]   (default 5 chain3 star4)
# ONOFF_SWITCHES="NATJOIN_X ..." measures only those switches; ONOFF_CPUS=N
# runs both builds on the first N processors only (taskset); ONOFF_PAUSE=S
# waits S seconds before each run, which then finds cold memory (see
# bench/timing.sh). Needs a built build/natjoin; generates inputs as
# bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift $(($# > 0 ? 1 : 0))
shapes=("$@")
((${#shapes[@]} > 0)) || shapes=(chain3 star4)
switches=(${ONOFF_SWITCHES:-NATJOIN_PREFETCH NATJOIN_BATCHED_WALK NATJOIN_PARALLEL NATJOIN_FORMATTED_TAILS NATJOIN_PLAIN_LINES NATJOIN_WORD_LOADS NATJOIN_BYTE_CLASSES NATJOIN_READ_AHEAD NATJOIN_LARGE_ROUNDS NATJOIN_RELEASE_PAGES NATJOIN_SPIN_WAIT NATJOIN_SHORT_LINE_CUT})
pause_before_run=${ONOFF_PAUSE:-0}
cpus=()
[[ -n ${ONOFF_CPUS:-} ]] && cpus=(taskset -c "0-$((ONOFF_CPUS - 1))")

for switch in "${switches[@]}"; do
  cmake -S . -B "build-off-$switch" -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=OFF \
    "-D$switch=OFF" >/dev/null
  cmake --build "build-off-$switch" -j4 --target natjoin >/dev/null
done

source bench/timing.sh

# One timed run of each build, into `a` (on) and `b` (off).
runOn() {
  a=$(seconds "$dir/input.txt" "$dir/on.out" "${cpus[@]}" build/natjoin "$dir/input.txt" "$dir/on.out")
}
runOff() {
  b=$(seconds "$dir/input.txt" "$dir/off.out" "${cpus[@]}" "build-off-$switch/natjoin" \
    "$dir/input.txt" "$dir/off.out")
}

printf '| shape | machinery | on s | off s | on / off |\n|---|---|---|---|---|\n'
for entry in "${shapes[@]}"; do
  prepareShape "$entry"
  for switch in "${switches[@]}"; do
    on=() off=() ratios=()
    for ((i = 0; i < runs; i++)); do
      # The builds take turns at running first: the first of a pair tends
      # to run a few percent faster or slower than the second.
      if ((i % 2 == 0)); then runOn; runOff; else runOff; runOn; fi
      on+=("$a") off+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')")
    done
    cmp -s "$dir/on.out" "$dir/off.out" || echo "OUTPUTS DIFFER for $label without $switch"
    printf '| %s | %s | %s | %s | %s |\n' "$label" "$switch" "$(printf '%s\n' "${on[@]}" | median)" \
      "$(printf '%s\n' "${off[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
  done
done
