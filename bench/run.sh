#!/usr/bin/env bash
# Runs natjoin, sqlite3, DuckDB (default threads) and DuckDB on one thread
# on the same data, alternating, and prints per shape the median wall time
# and peak resident memory of each, the ratio natjoin / fastest peer, and
# whether all give the same number of result rows.
#
# Usage: bench/run.sh [RUNS] [SHAPE[:SCALE]...]
#   RUNS   runs of each tool per shape (default 3)
#   SHAPE  see bench/generate.py; SCALE multiplies its row counts (default 1)
# Installs what it needs: python3, sqlite3, node and npm from apt, DuckDB's
# Node client into bench/node_modules. Needs a built build/natjoin.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift $(($# > 0 ? 1 : 0))
shapes=("$@")
((${#shapes[@]} > 0)) || shapes=(chain3:1 chain3:3 chain3:10 fanout cross star4 zipf2
  badorder:0.1 badorder:1 wide chain20 manyblocks)
natjoin=$PWD/build/natjoin
data=$PWD/bench/data
limit=${BENCH_TIMEOUT:-120}  # seconds a run may take
[[ -x $natjoin ]] || { echo "build natjoin first (see README)"; exit 1; }

missing=()
for tool in python3 sqlite3 node npm; do command -v $tool >/dev/null || missing+=("$tool"); done
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]} > 0)); then
  sudo=""; [[ $(id -u) != 0 ]] && sudo=sudo
  $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
[[ -d bench/node_modules/@duckdb/node-api ]] || (cd bench && npm install --no-audit --no-fund >/dev/null)

# Prints "seconds kilobytes" for one timed command that reads the files
# INPUTS (one word) and writes OUTPUT, or "timeout 0". The inputs are read
# first, untimed, so that every tool starts with its input in memory: this
# machine drops file pages unused for about a minute, and natjoin's input,
# which no other tool reads, went cold during sqlite3's minute on chain3 x10
# (by hand, a run whose input had been dropped took 5.08 and 4.08 s, one
# right after it 4.10 and 4.03 s).
# The previous run's output is written to disk first, so that its
# write-back does not take a core from this run, and OUTPUT is removed:
# every run writes a new file, as a first run does. (On ext4, a file
# emptied on opening is written back when it is closed: with outputs left
# from the run before, chain3 x10 took natjoin 0.3-0.4 s more, at its close,
# and DuckDB 0.3-1 s more.)
#
# After a run that took much memory (previous_kb, or one stopped by the
# time limit), the next waits settle seconds: for some seconds after such
# a process ends, whatever runs next is slowed, probably as the machine
# takes its memory back. Seen on chain3 x10, three times each: natjoin
# right after DuckDB on one thread took 7.04, 4.91 and 5.17 s against
# 5.50, 3.95 and 4.56 s right after itself; 10 s after DuckDB, 3.83, 4.22
# and 4.17 s against 4.26, 3.86 and 4.31 s.
previous_kb=0
settle=${BENCH_SETTLE:-10}
measure() {
  local log status=0 output=$1 inputs=$2
  shift 2
  log=$(mktemp)
  rm -f "$output"
  cat $inputs >/dev/null
  sync
  ((previous_kb < 262144)) || sleep "$settle"
  timeout "$limit" /usr/bin/time -f '%e %M' -o "$log" "$@" </dev/null >/dev/null 2>&1 || status=$?
  if ((status == 124)); then echo "timeout 0"; else tail -1 "$log"; fi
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

# The rows of natjoin's result section: the output less the input copy, the
# schema line and the empty last line.
natjoin_rows() { echo $(($(wc -l <"$1/natjoin.out") - $(wc -l <"$1/input.txt") - 2)); }

tools=(natjoin sqlite3 duckdb duckdb1)
output_of() {
  case $1 in
    natjoin) echo "$2/natjoin.out" ;;
    sqlite3) echo "$2/sqlite.out" ;;
    duckdb | duckdb1) echo "$2/duckdb.out" ;;
  esac
}
inputs_of() {
  case $1 in
    natjoin) echo "$2/input.txt" ;;
    *) echo "$2/"*.csv ;;
  esac
}
command_of() {
  local tool=$1 dir=$2 names
  read -r -a names <"$dir/order.txt"
  case $tool in
    natjoin) echo "$natjoin $dir/input.txt $dir/natjoin.out" ;;
    sqlite3) echo "sqlite3 -init $dir/query.sql :memory: .quit" ;;
    duckdb) echo "node bench/duckdb.mjs $dir default ${names[*]}" ;;
    duckdb1) echo "node bench/duckdb.mjs $dir 1 ${names[*]}" ;;
  esac
}

printf '| shape | rows out | natjoin s | sqlite3 s | DuckDB s | DuckDB 1 thread s | natjoin / fastest peer | natjoin MB | sqlite3 MB | DuckDB MB | DuckDB 1 thread MB | rows agree |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for entry in "${shapes[@]}"; do
  shape=${entry%%:*} scale=1
  [[ $entry == *:* ]] && scale=${entry#*:}
  dir=$data/$shape-$scale
  [[ -f $dir/order.txt ]] || python3 bench/generate.py "$shape" "$scale" "$dir"
  sqlite_script "$dir" >"$dir/query.sql"
  peers=true
  [[ -s $dir/order.txt && $(wc -w <"$dir/order.txt") -gt 0 ]] || peers=false
  declare -A times=() mems=()
  for ((i = 0; i < runs; i++)); do
    for tool in "${tools[@]}"; do
      [[ $tool == natjoin || $peers == true ]] || continue
      read -r t m < <(measure "$(output_of "$tool" "$dir")" "$(inputs_of "$tool" "$dir")" $(command_of "$tool" "$dir"))
      previous_kb=$m
      [[ $t == timeout ]] && previous_kb=$((1 << 40))
      times[$tool]+="$t " mems[$tool]+="$m "
    done
  done
  label=$shape
  [[ $scale == 1 ]] || label="$shape ×$scale"
  row=("$label" "$(natjoin_rows "$dir")")
  best=""
  for tool in "${tools[@]}"; do
    if [[ -z ${times[$tool]:-} ]]; then row+=("—"); continue; fi
    if [[ ${times[$tool]} == *timeout* ]]; then row+=("> $limit"); continue; fi
    t=$(printf '%s\n' ${times[$tool]} | median)
    row+=("$t")
    [[ $tool == natjoin ]] && ours=$t && continue
    [[ -z $best ]] || (($(awk -v a="$t" -v b="$best" 'BEGIN {print (a < b)}'))) && best=$t
  done
  row+=("$([[ -n $best ]] && awk -v a="$ours" -v b="$best" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}' || echo —)")
  for tool in "${tools[@]}"; do
    if [[ -z ${mems[$tool]:-} || ${times[$tool]} == *timeout* ]]; then row+=("—"); continue; fi
    row+=("$(printf '%s\n' ${mems[$tool]} | median | awk '{printf "%.0f", $1 / 1024}')")
  done
  agree=—
  if [[ $peers == true ]]; then
    agree=yes
    counts=("$(natjoin_rows "$dir")")
    [[ -f $dir/sqlite.out && ${times[sqlite3]} != *timeout* ]] && counts+=("$(wc -l <"$dir/sqlite.out")")
    [[ -f $dir/duckdb.out && ${times[duckdb]} != *timeout* ]] && counts+=("$(wc -l <"$dir/duckdb.out")")
    for c in "${counts[@]}"; do [[ $c == "${counts[0]}" ]] || agree="NO (${counts[*]})"; done
  fi
  row+=("$agree")
  printf '|'; printf ' %s |' "${row[@]}"; printf '\n' 
  unset times mems
done
