#!/usr/bin/env bash
# Times the browser page's WebAssembly module under Node against the native
# tool built with one worker (the module has no threads), run in turn on
# the same input; prints the median seconds of each and of the ratio.
#
# Usage: bench/web.sh [RUNS] [SHAPE[:SCALE]...]   (default 5 chain3)
# Builds both; generates inputs as bench/run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
shift $(($# > 0 ? 1 : 0))
shapes=("$@")
((${#shapes[@]} > 0)) || shapes=(chain3)

bash scripts/build-web.sh >/dev/null
cmake -S . -B build-single -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=OFF -DNATJOIN_PARALLEL=OFF >/dev/null
cmake --build build-single -j2 --target natjoin >/dev/null
source bench/timing.sh

printf '| shape | native, one thread s | WebAssembly under Node s | ratio |\n|---|---|---|---|\n'
for entry in "${shapes[@]}"; do
  prepareShape "$entry"
  native=() web=() ratios=()
  for ((i = 0; i < runs; i++)); do
    a=$(seconds "$dir/input.txt" "$dir/native.out" build-single/natjoin "$dir/input.txt" "$dir/native.out")
    b=$(seconds "$dir/input.txt" "$dir/web.out" node bench/web_run.js build-web/natjoin.js "$dir/input.txt" "$dir/web.out")
    native+=("$a") web+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", b / a}')")
  done
  cmp -s "$dir/native.out" "$dir/web.out" || echo "OUTPUTS DIFFER for $label"
  printf '| %s | %s | %s | %s |\n' "$label" "$(printf '%s\n' "${native[@]}" | median)" \
    "$(printf '%s\n' "${web[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)"
done
