#!/usr/bin/env bash
# Runs natjoin and sqlite3 on the same data, alternating, and prints per
# shape the median wall time, the median peak resident memory and the median
# ratio natjoin / sqlite3. Checks that both give the same number of rows.
#
# Usage: bench/run.sh [RUNS] [SCALE] [SHAPE...]
#   RUNS   runs of each tool per shape (default 3)
#   SCALE  row-count factor, 1 for the full sizes (default 1)
#   SHAPE  chain3 fanout cross star4 (default all)
# Needs a built build/natjoin, python3, sqlite3 and /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
scale=${2:-1}
shift $(($# > 2 ? 2 : $#))
shapes=("$@")
((${#shapes[@]} > 0)) || shapes=(chain3 fanout cross star4)
natjoin=$PWD/build/natjoin
data=$PWD/bench/data
[[ -x $natjoin ]] || { echo "build natjoin first (see README)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing: apt-get install sqlite3"; exit 1; }

# Prints "seconds kilobytes" for one timed command.
measure() {
  local log
  log=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$log" "$@" </dev/null >/dev/null
  cat "$log"
  rm -f "$log"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

sqlite_script() {
  local dir=$1 names select=""
  read -r -a names <"$dir/order.txt"
  echo ".mode csv"
  for n in "${names[@]}"; do
    echo ".import --csv $dir/$n.csv $n"
    select=${select:+$select NATURAL JOIN }$n
  done
  echo ".output $dir/sqlite.out"
  echo "SELECT * FROM $select;"
}

printf '| shape | rows out | natjoin s | sqlite3 s | natjoin / sqlite3 | natjoin MB | sqlite3 MB |\n'
printf '|---|---|---|---|---|---|---|\n'
for shape in "${shapes[@]}"; do
  dir=$data/$shape-$scale
  [[ -f $dir/input.txt ]] || python3 bench/generate.py "$shape" "$scale" "$dir"
  sqlite_script "$dir" >"$dir/query.sql"
  nt=() nm=() st=() sm=() ratios=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(measure "$natjoin" "$dir/input.txt" "$dir/natjoin.out")
    nt+=("$t") nm+=("$m")
    read -r t2 m2 < <(measure sqlite3 -init "$dir/query.sql" :memory: .quit)
    st+=("$t2") sm+=("$m2")
    ratios+=("$(awk -v a="$t" -v b="$t2" 'BEGIN {printf "%.4f", (b > 0 ? a / b : 0)}')")
  done
  # The result section starts after the input copy; its last line is empty.
  input_lines=$(wc -l <"$dir/input.txt")
  ours=$(($(wc -l <"$dir/natjoin.out") - input_lines - 2))
  theirs=$(wc -l <"$dir/sqlite.out")
  [[ $ours == "$theirs" ]] || echo "ROW COUNT MISMATCH for $shape: natjoin $ours, sqlite3 $theirs"
  printf '| %s | %s | %s | %s | %s | %.0f | %.0f |\n' "$shape" "$ours" \
    "$(printf '%s\n' "${nt[@]}" | median)" "$(printf '%s\n' "${st[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" \
    "$(printf '%s\n' "${nm[@]}" | median | awk '{print $1 / 1024}')" \
    "$(printf '%s\n' "${sm[@]}" | median | awk '{print $1 / 1024}')"
done
