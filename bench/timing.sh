# The helpers of the benchmark scripts that run natjoin in turns (sourced).

# Wall seconds of one run that reads INPUT and writes OUTPUT, into a new
# file, with INPUT in memory and the previous run's output on disk (see
# measure in bench/run.sh), after a pause of `pause_before_run` seconds (0
# if unset): the virtual machines back memory left free a few seconds anew,
# at a cost, so a pause times the run on cold memory (doc/engine.md).
seconds() {
  local start end input=$1 output=$2
  shift 2
  rm -f "$output"
  cat "$input" >/dev/null
  sync
  sleep "${pause_before_run:-0}"
  start=$(date +%s.%N)
  "$@" </dev/null >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.4f", b - a}'
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Sets `dir` (bench/data/SHAPE-SCALE, its input generated when missing) and
# `label` for a shape given as SHAPE[:SCALE].
prepareShape() {
  local entry=$1 shape=${1%%:*} scale=1
  [[ $entry == *:* ]] && scale=${entry#*:}
  dir=bench/data/$shape-$scale
  label=$shape
  [[ $scale == 1 ]] || label="$shape ×$scale"
  [[ -f $dir/input.txt ]] || python3 bench/generate.py "$shape" "$scale" "$dir"
}
