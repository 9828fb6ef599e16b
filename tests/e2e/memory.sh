#!/usr/bin/env bash
# Memory checks on generated inputs, run in the plain build only (the
# sanitizers change what memory a process takes and ignore address-space
# limits).
#   memory.sh NATJOIN bound SHAPE   peak resident memory of one run is at most
#                                   4 x the input's size + 32 MB
#   memory.sh NATJOIN line          peak resident memory on a data line of
#                                   200 MB is at most twice the line + 16 MB
#   memory.sh NATJOIN ladder        under a ladder of address-space limits a
#                                   run ends with status 0 or 3, and once a
#                                   limit lets it succeed every larger one does
set -euo pipefail
bin=$1
check=$2
here=$(cd "$(dirname "$0")" && pwd)
generate=$here/../../bench/generate.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Writes in.txt for SHAPE: a benchmark shape, or one of the odd ones.
make_input() {
  case $1 in
    hundred_relations_then_3mb_line)
      { printf 'join('; seq -s, -f 'R%g' 0 99 | tr -d '\n'; echo ')'
        for i in $(seq 0 99); do echo "R$i(c$i int)"; echo "$i"; echo; done
        echo "R99(c99 int)"; head -c 3000000 /dev/zero | tr '\0' 'y'; echo; } >in.txt ;;
    join_line_of_a_million_names)
      { printf 'join('; seq -s, -f 'R%g' 1 1000000 | tr -d '\n'; echo ')'; } >in.txt ;;
    header_of_a_million_columns)
      { echo "join(R)"; printf 'R('; seq -s, -f 'c%g int' 0 999999 | tr -d '\n'; echo ')'
        seq -s, 0 999999; echo; } >in.txt ;;
    long_line_after_a_large_block)
      # A long line after a block large enough to be cut in morsels.
      { echo "join(R)"; echo "R(a int, b int)"; seq 0 599999 | sed 's/.*/&, &/'
        head -c 100000000 /dev/zero | tr '\0' 'x'; echo; echo; } >in.txt ;;
    data_line_of_200mb)
      { echo "join(R)"; echo "R(a char(9))"; head -c 200000000 /dev/zero | tr '\0' 'x'; echo; } >in.txt ;;
    *)
      python3 "$generate" "$1" "${2:-1}" gen >/dev/null
      mv gen/input.txt in.txt ;;
  esac
}

# Runs natjoin on in.txt with standard input closed; prints "status peak-KiB".
run_measured() {
  python3 - "$bin" <<'PY'
import resource, subprocess, sys
status = subprocess.run(sys.argv[1:] + ["in.txt", "out.txt"],
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode
print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

case $check in
  bound)
    make_input "$3" "${4:-1}"
    read -r status peak < <(run_measured)
    size=$(stat -c %s in.txt)
    limit=$(((4 * size + 32 * 1024 * 1024) / 1024))
    [[ $status == 0 ]] || fail "status $status"
    echo "$3: input $((size / 1024)) KiB, peak $peak KiB, bound $limit KiB"
    ((peak <= limit)) || fail "peak resident memory $peak KiB over $limit KiB" ;;
  line)
    make_input data_line_of_200mb
    read -r status peak < <(run_measured)
    size=$(stat -c %s in.txt)
    limit=$(((2 * size + 16 * 1024 * 1024) / 1024))
    [[ $status == 0 ]] || fail "status $status"
    echo "input $((size / 1024)) KiB, peak $peak KiB, bound $limit KiB"
    ((peak <= limit)) || fail "peak resident memory $peak KiB over $limit KiB" ;;
  ladder)
    make_input chain3 0.2
    "$bin" in.txt expected.txt 0<&- >/dev/null
    succeeded=""
    for mb in 8 16 24 32 40 48 56 64 80 96 128 160 256; do
      status=0
      (ulimit -v $((mb * 1024)) && exec "$bin" in.txt out.txt 0<&- >stdout.txt 2>&1) || status=$?
      case $status in
        0) cmp -s out.txt expected.txt || fail "$mb MB: output differs"; succeeded=$mb ;;
        3) [[ -z $succeeded ]] || fail "$mb MB refused although $succeeded MB sufficed"
           ! grep -q '^result(' out.txt || fail "$mb MB: refused after a result section" ;;
        *) fail "$mb MB: status $status: $(head -c 200 stdout.txt)" ;;
      esac
      echo "$mb MB: status $status"
    done
    [[ -n $succeeded ]] || fail "no limit let the run succeed" ;;
  *) fail "no check named $check" ;;
esac
