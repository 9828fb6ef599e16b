#!/usr/bin/env bash
# Runs natjoin, DuckDB and Polars (and sqlite3 if asked) on the same data,
# alternating, every tool under the same processor set, and prints per shape
# and processor count the median wall time and peak resident memory of each,
# the ratio natjoin / the faster of DuckDB and Polars, and whether all give
# the same number of result rows.
#
# Usage: bench/run.sh [RUNS] [SHAPE[:SCALE]...]
#   RUNS   runs of each tool per shape and processor count (default 3)
#   SHAPE  see bench/generate.py; SCALE multiplies its row counts (default 1)
# Settings (environment):
#   BENCH_CPUS     processor counts, e.g. "1,4,15" (default: all this process
#                  may use). For a count N every tool runs pinned to the first
#                  N processors of this process's set (taskset), DuckDB with
#                  N threads (SET threads: it counts the machine's processors,
#                  not the process's) and Polars with N (POLARS_MAX_THREADS);
#                  natjoin sizes itself from the processors it may use.
#   BENCH_TOOLS    tools to run (default "natjoin duckdb polars"; natjoin is
#                  always run). sqlite3 is left out by default: it uses one
#                  thread whatever the count and takes minutes on chain3 ×10.
#   NATJOIN        the natjoin binary (default build/natjoin)
#   BENCH_TIMEOUT  seconds a run may take (default 120)
#   BENCH_SETTLE   seconds to wait after a run that took much memory (default 10)
# Installs what it needs: python3, taskset, node and npm (and sqlite3 if
# asked) from apt, the Node packages of bench/package.json into
# bench/node_modules.
set -euo pipefail
export LC_ALL=C
natjoin=$(realpath -m "${NATJOIN:-$(dirname "$0")/../build/natjoin}")
cd "$(dirname "$0")/.."
runs=${1:-3}
shift $(($# > 0 ? 1 : 0))
shapes=("$@")
((${#shapes[@]} > 0)) || shapes=(chain3:1 chain3:3 chain3:10 fanout cross star4 zipf2
  badorder:0.1 badorder:1 wide chain20 manyblocks)
data=$PWD/bench/data
limit=${BENCH_TIMEOUT:-120}
[[ -x $natjoin ]] || { echo "build natjoin first (see README) or set NATJOIN"; exit 1; }

tools=(natjoin)
for tool in ${BENCH_TOOLS:-duckdb polars}; do
  case $tool in
    natjoin) ;;
    sqlite3 | duckdb | polars) [[ " ${tools[*]} " == *" $tool "* ]] || tools+=("$tool") ;;
    *) echo "unknown tool $tool (natjoin, sqlite3, duckdb, polars)"; exit 1 ;;
  esac
done

missing=()
for tool in python3 node npm taskset $([[ " ${tools[*]} " == *" sqlite3 "* ]] && echo sqlite3); do
  command -v $tool >/dev/null || missing+=("$tool")
done
[[ -x /usr/bin/time ]] || missing+=(time)
missing=("${missing[@]/taskset/util-linux}")
if ((${#missing[@]} > 0)); then
  sudo=""; [[ $(id -u) != 0 ]] && sudo=sudo
  $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
[[ -d bench/node_modules/@duckdb/node-api && -d bench/node_modules/nodejs-polars ]] ||
  (cd bench && npm ci --no-audit --no-fund >/dev/null)

# The processors this process may use, ascending, one a line.
allowed=$(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
available=$(wc -l <<<"$allowed")
cpus=${BENCH_CPUS:-}
cpu_counts=(${cpus//,/ })
((${#cpu_counts[@]} > 0)) || cpu_counts=("$available")
for n in "${cpu_counts[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] && ((n <= available)) ||
    { echo "BENCH_CPUS: $n is not a count from 1 to $available"; exit 1; }
done
# The first N of them, as taskset's list.
cpu_list() { head -n "$1" <<<"$allowed" | paste -sd, -; }

# Prints "seconds kilobytes" for one timed command that reads the files
# INPUTS (one word) and writes OUTPUT, "timeout 0" if it ran out of time
# or "failed 0" if it failed. The seconds are taken around the command and
# its wrappers (timeout, time, taskset), which add about 4 ms; the inputs are
# read first, untimed, so that every tool starts with its input in memory: this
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
  local log status=0 output=$1 inputs=$2 start end
  shift 2
  log=$(mktemp)
  rm -f "$output"
  cat $inputs >/dev/null
  sync
  ((previous_kb < 262144)) || sleep "$settle"
  start=$EPOCHREALTIME
  timeout "$limit" /usr/bin/time -f '%M' -o "$log" "$@" </dev/null >/dev/null 2>&1 || status=$?
  end=$EPOCHREALTIME
  if ((status == 124)); then echo "timeout 0"
  elif ((status != 0)); then echo "failed 0"
  else echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $(tail -1 "$log")"; fi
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
  echo ".output $dir/sqlite3.out"
  echo "SELECT * FROM $select;"
}

# The rows of natjoin's result section: the output less the input copy, the
# schema line and the empty last line.
natjoin_rows() { echo $(($(wc -l <"$1/natjoin.out") - $(wc -l <"$1/input.txt") - 2)); }
# The rows TOOL wrote in DIR.
rows_of() {
  if [[ $1 == natjoin ]]; then natjoin_rows "$2"; else wc -l <"$(output_of "$1" "$2")"; fi
}

title_of() {
  case $1 in
    natjoin) echo natjoin ;; sqlite3) echo sqlite3 ;; duckdb) echo DuckDB ;; polars) echo Polars ;;
  esac
}
output_of() { echo "$2/$1.out"; }
inputs_of() {
  case $1 in
    natjoin) echo "$2/input.txt" ;;
    *) echo "$2/"*.csv ;;
  esac
}
# The command of TOOL on DIR with N processors, under taskset.
command_of() {
  local tool=$1 dir=$2 n=$3 names
  read -r -a names <"$dir/order.txt"
  printf 'taskset -c %s ' "$(cpu_list "$n")"
  case $tool in
    natjoin) echo "$natjoin $dir/input.txt $dir/natjoin.out" ;;
    sqlite3) echo "sqlite3 -init $dir/query.sql :memory: .quit" ;;
    duckdb) echo "node bench/duckdb.mjs $dir $n ${names[*]}" ;;
    polars) echo "env POLARS_MAX_THREADS=$n node bench/polars.mjs $dir ${names[*]}" ;;
  esac
}

# A median of TOOL's times, or what stopped it.
time_cell() {
  local t=${times[$1]:-}
  if [[ -z $t ]]; then echo "—"
  elif [[ $t == *timeout* ]]; then echo "> $limit"
  elif [[ $t == *failed* ]]; then echo "failed"
  else printf '%s\n' $t | median; fi
}
ran() { [[ -n ${times[$1]:-} && ${times[$1]} != *timeout* && ${times[$1]} != *failed* ]]; }
is_peer() { [[ $1 == duckdb || $1 == polars ]]; }

# Prints one table row for the shape in DIR labelled LABEL at N processors.
table_row() {
  local dir=$1 label=$2 n=$3 tool best="" ours="" t agree=— counts=()
  local row=("$label" "$n" "$(ran natjoin && natjoin_rows "$dir" || echo —)")
  for tool in "${tools[@]}"; do
    t=$(time_cell "$tool")
    row+=("$t")
    ran "$tool" || continue
    [[ $tool == natjoin ]] && ours=$t
    is_peer "$tool" && { [[ -z $best ]] || (($(awk -v a="$t" -v b="$best" 'BEGIN {print (a < b)}'))); } &&
      best=$t
  done
  if [[ -n $best && -n $ours ]]; then
    row+=("$(awk -v a="$ours" -v b="$best" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')")
  else row+=("—"); fi
  for tool in "${tools[@]}"; do
    if ran "$tool"; then row+=("$(printf '%s\n' ${mems[$tool]} | median | awk '{printf "%.0f", $1 / 1024}')")
    else row+=("—"); fi
  done
  if [[ $peers == true ]]; then
    agree=yes
    for tool in "${tools[@]}"; do ran "$tool" && counts+=("$(rows_of "$tool" "$dir")"); done
    for c in "${counts[@]}"; do [[ $c == "${counts[0]}" ]] || agree="NO (${counts[*]})"; done
  fi
  row+=("$agree")
  printf '|'; printf ' %s |' "${row[@]}"; printf '\n'
}

header=("shape" "processors" "rows out")
for tool in "${tools[@]}"; do header+=("$(title_of "$tool") s"); done
header+=("natjoin / faster of DuckDB, Polars")
for tool in "${tools[@]}"; do header+=("$(title_of "$tool") MB"); done
header+=("rows agree")
printf '|'; printf ' %s |' "${header[@]}"; printf '\n'
printf '|'; printf -- '---|%.0s' "${header[@]}"; printf '\n'
for entry in "${shapes[@]}"; do
  shape=${entry%%:*} scale=1
  [[ $entry == *:* ]] && scale=${entry#*:}
  dir=$data/$shape-$scale
  [[ -f $dir/order.txt ]] || python3 bench/generate.py "$shape" "$scale" "$dir"
  sqlite_script "$dir" >"$dir/query.sql"
  peers=true
  [[ -s $dir/order.txt && $(wc -w <"$dir/order.txt") -gt 0 ]] || peers=false
  label=$shape
  [[ $scale == 1 ]] || label="$shape ×$scale"
  for n in "${cpu_counts[@]}"; do
    declare -A times=() mems=()
    for ((i = 0; i < runs; i++)); do
      for tool in "${tools[@]}"; do
        [[ $tool == natjoin || $peers == true ]] || continue
        read -r t m < <(measure "$(output_of "$tool" "$dir")" "$(inputs_of "$tool" "$dir")" \
          $(command_of "$tool" "$dir" "$n"))
        previous_kb=$m
        [[ $t == timeout ]] && previous_kb=$((1 << 40))
        times[$tool]+="$t " mems[$tool]+="$m "
      done
    done
    table_row "$dir" "$label" "$n"
    unset times mems
  done
done
