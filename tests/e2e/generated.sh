#!/usr/bin/env bash
# End-to-end checks on inputs too large to keep in the repository: each is
# generated here, run with standard input closed, and compared byte for byte.
# Usage: generated.sh NATJOIN CHECK
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$1
check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
# NATJOIN_RUNNER runs a tool built for another system (wine for Windows).
read -r -a runner <<<"${NATJOIN_RUNNER:-}"


# Runs natjoin in.txt out.txt and checks status, standard output and out.txt:
# the input copy followed by the result section in section.txt. Standard
# error must hold what warnings.txt holds, or nothing.
expect_result() {
  local status=0
  timeout 120 "${runner[@]}" "$bin" in.txt out.txt 0<&- >stdout.txt 2>stderr.txt || status=$?
  [[ $status == 0 ]] || fail "status $status: $(head -c 300 stdout.txt stderr.txt)"
  [[ ! -s stdout.txt ]] || fail "unexpected output: $(head -c 300 stdout.txt)"
  [[ -f warnings.txt ]] || : >warnings.txt
  cmp -s stderr.txt warnings.txt || fail "standard error: $(head -c 600 stderr.txt)"
  { cat in.txt; [[ -s in.txt && $(tail -c 1 in.txt | od -An -c | tr -d ' ') != '\n' ]] && echo; cat section.txt; } >expected.txt
  cmp -s out.txt expected.txt || fail "out.txt differs from the expected bytes"
}

# The output of an earlier run, in a folder of its own (out/out.txt), and
# the check that a failed run left it as it was, with nothing beside it.
place_old_output() {
  mkdir -p out
  printf 'an earlier result\n' >out/out.txt
}
expect_old_output() {
  [[ $(cat out/out.txt) == "an earlier result" ]] || fail "the old output was changed"
  [[ $(ls -A out) == out.txt ]] || fail "left beside the output: $(ls -A out | tr '\n' ' ')"
}

# Runs natjoin (optionally under a virtual memory limit in KiB) and expects a
# refusal: the message, status 3, within the time limit, and the reason as
# the last line of standard error (with `only`, the only line); the old
# output stays as it was.
expect_refusal() {
  local message=$1 reason=$2 limit=${3:-unlimited} only=${4:-} status=0
  place_old_output
  (ulimit -v "$limit" && exec timeout 60 "${runner[@]}" "$bin" in.txt out/out.txt 0<&- >stdout.txt 2>stderr.txt) || status=$?
  [[ $status == 3 ]] || fail "status $status, expected 3: $(head -c 300 stdout.txt stderr.txt)"
  [[ $(cat stdout.txt) == "$message" ]] || fail "standard output: $(head -c 300 stdout.txt)"
  [[ $(tail -n 1 stderr.txt) == "natjoin: $reason" ]] || fail "standard error: $(head -c 300 stderr.txt)"
  [[ -z $only || $(wc -l <stderr.txt) == 1 ]] || fail "standard error: $(head -c 300 stderr.txt)"
  expect_old_output
}

# Runs natjoin under a file-size limit in KiB on an old output and expects
# the write failure: status 2, the message, the reason; the old output
# stays as it was.
expect_write_failure_under_file_limit() {
  local limit=$1 status=0
  place_old_output
  (ulimit -f "$limit" && exec timeout 60 "${runner[@]}" "$bin" in.txt out/out.txt 0<&- >stdout.txt 2>stderr.txt) || status=$?
  [[ $status == 2 ]] || fail "status $status, expected 2"
  [[ $(cat stdout.txt) == "A kimeneti fajlba nem tudok irni!" ]] || fail "standard output: $(head -c 300 stdout.txt)"
  [[ $(tail -n 1 stderr.txt) == "natjoin: cannot write 'out/out.txt': File too large" ]] || fail "standard error: $(head -c 300 stderr.txt)"
  expect_old_output
}

relation() {  # name column rows: one int column, values 0..rows-1
  echo "$1($2 int)"
  seq 0 $(($3 - 1))
  echo
}

case $check in
  product_beyond_row_count_is_refused_under_memory_limit)
    { echo "join(R, S, T)"; relation R a 2000; relation S b 2000; relation T c 2000; } >in.txt
    expect_refusal "Az eredmeny tul nagy!" "the result would hold more than 2147483647 rows" 1000000 ;;
  product_beyond_row_count_is_refused)
    { echo "join(R, S, T)"; relation R a 2000; relation S b 2000; relation T c 2000; } >in.txt
    expect_refusal "Az eredmeny tul nagy!" "the result would hold more than 2147483647 rows" ;;
  input_beyond_memory_is_refused)
    { echo "join(R)"; echo "R(a int)"; head -c 300000000 /dev/zero | tr '\0' 'x'; echo; } >in.txt
    expect_refusal "A bemeneti fajl tul nagy!" \
      "'in.txt' is too large: a line of it is longer than the memory available lets a line be read" 400000 only ;;
  endless_line_is_refused_under_memory_limit)
    # A line with no end, from the first byte: refused before the limit.
    ln -s /dev/zero in.txt
    expect_refusal "A bemeneti fajl tul nagy!" \
      "'in.txt' is too large: a line of it is longer than the memory available lets a line be read" 200000 only ;;
  million_empty_lines)
    { echo "join(R)"; head -c 1000000 /dev/zero | tr '\0' '\n'; } >in.txt
    printf 'result( )\n\n' >section.txt
    echo "natjoin: in.txt:2: warning: relation 'R' of the join line has no block: its header was looked for from here to the end of the file" >warnings.txt
    expect_result ;;
  million_relation_names)
    { printf 'join('; seq -s, -f 'R%g' 1 1000000 | tr -d '\n'; echo ')'; } >in.txt
    printf 'result( )\n\n' >section.txt
    { echo "natjoin: in.txt:1: warning: relation 'R1' of the join line has no block: the file ends before its header"
      for i in $(seq 2 10); do
        echo "natjoin: in.txt:1: warning: relation 'R$i' of the join line has no block: the header of 'R1' was still looked for"
      done
      echo "natjoin: in.txt: warning: 999990 more relations without a block not shown"; } >warnings.txt
    expect_result ;;
  hundred_megabyte_line)
    { echo "join(R)"; echo "R(a char(9))"; head -c 100000000 /dev/zero | tr '\0' 'x'; } >in.txt
    { printf 'result( a char(9))\n'; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\n\n'; } >section.txt
    expect_result ;;
  header_of_100000_columns)
    { echo "join(R)"; printf 'R('; seq -s, -f 'c%g int' 1 100000 | tr -d '\n'; echo ')'; seq -s, 1 100000; } >in.txt
    { printf 'result( '; seq -s, -f 'c%g int' 1 100000 | sed 's/,/, /g' | tr -d '\n'; printf ')\n';
      seq -s, 1 100000 | sed 's/,/, /g'; echo; } >section.txt
    expect_result ;;
  key_of_20000_shared_columns)
    header=$(seq -s, -f 'c%g int' 1 20000)
    ones=$(printf '1,%.0s' $(seq 1 20000)) twos=$(printf '2,%.0s' $(seq 1 20000))
    { echo "join(R, S)"; echo "R($header)"; echo "${ones%,}"; echo "${twos%,}"; echo;
      echo "S($header)"; echo "${twos%,}"; echo "${ones%,}"; } >in.txt
    { echo "result( ${header//,/, })"; echo "${ones%,}" | sed 's/,/, /g'; echo "${twos%,}" | sed 's/,/, /g'; echo; } >section.txt
    expect_result ;;
  rows_of_a_large_join_keep_their_order)
    # Large enough to be walked in morsels by the workers.
    { echo "join(R, S)"; echo "R(a int)"; seq 0 99999; echo
      echo "S(a int, b char(9))"; seq 99999 -1 0 | awk '{print $1 ", x" $1}'; echo; } >in.txt
    { echo "result( a int, b char(9))"; seq 0 99999 | awk '{print $1 ", x" $1}'; echo; } >section.txt
    expect_result ;;
  large_join_on_every_worker)
    # Every parallel stage runs on the pool: S and T (of more than one
    # morsel of rows) are indexed by the workers region by region, and R's
    # 100 000 rows are walked and written in morsels.
    { echo "join(R, S, T)"; echo "R(a int)"; seq 0 99999; echo
      echo "S(a int, b int)"; seq 99999 -1 0 | awk '{print $1 ", " ($1 * 7) % 100000}'; echo
      echo "T(b int, c char(9))"; seq 0 139999 | awk '{print $1 ", t" $1}'; echo; } >in.txt
    { echo "result( a int, b int, c char(9))"
      seq 0 99999 | awk '{b = ($1 * 7) % 100000; print $1 ", " b ", t" b}'; echo; } >section.txt
    expect_result ;;
  block_read_again_replaces_the_relation)
    # S's second block replaces the first before anything is indexed, and
    # R's rows are written in morsels.
    { echo "join(R, S)"; echo "R(a int)"; seq 0 99999; echo
      echo "S(a int, b char(9))"; seq 0 59999 | awk '{print $1 ", old" $1}'; echo
      echo "S(a int, b char(9))"; seq 99999 -1 60000 | awk '{print $1 ", new" $1}'; echo; } >in.txt
    { echo "result( a int, b char(9))"; seq 60000 99999 | awk '{print $1 ", new" $1}'; echo; } >section.txt
    echo "natjoin: in.txt:160006: warning: a second block for 'S' (the first at line 100004): it replaces the first, whose rows are not joined (a relation takes one block)" >warnings.txt
    expect_result ;;
  file_size_limit_is_a_write_failure | file_size_limit_while_workers_write)
    if [[ $check == file_size_limit_is_a_write_failure ]]; then
      { echo "join(R)"; echo "R(a int)"; seq 1 100000; } >in.txt
    else  # the result, walked and written in morsels by the workers, passes the limit
      { echo "join(R, S)"; echo "R(a int)"; seq 0 99999; echo
        echo "S(a int, b char(9))"; seq 99999 -1 0 | awk '{print $1 ", x" $1}'; echo; } >in.txt
    fi
    # The output's device is full, for this process, part-way through.
    expect_write_failure_under_file_limit $(($(stat -c %s in.txt) / 1024 + 100))
    [[ $(wc -l <stderr.txt) == 1 ]] || fail "standard error: $(head -c 300 stderr.txt)" ;;
  product_note_comes_before_the_result)
    # Standard error and the output share one pipe: the note, with the
    # result's row count, is there before the result section.
    { echo "join(R, S)"; relation R a 1000; relation S b 1000; } >in.txt
    note="natjoin: in.txt:1004: note: 'R' and 'S' share no column, directly or through other relations: the result holds their product (1000000 rows)"
    "${runner[@]}" "$bin" in.txt /dev/stdout 0<&- 2>&1 | grep -n -m 2 -x -F -e "$note" -e "result( a int, b int)" >order.txt || true
    [[ $(cut -d: -f2- order.txt | head -n 1) == "$note" && $(wc -l <order.txt) == 2 ]] || fail "order: $(cat order.txt)"
    # A write that fails part-way still counts the whole product.
    expect_write_failure_under_file_limit 1000
    [[ $(head -n 1 stderr.txt) == "$note" ]] || fail "standard error: $(head -c 300 stderr.txt)" ;;
  closed_pipe_is_a_write_failure)
    # The reader of the output goes after one byte; the rest of the 7 MB
    # cannot be written.
    { echo "join(R)"; relation R a 1000000; } >in.txt
    ( status=0; "${runner[@]}" "$bin" in.txt /dev/stdout 0<&- 2>stderr.txt || status=$?; echo $status >status.txt ) | head -c 1 >/dev/null
    [[ $(cat status.txt) == 2 ]] || fail "status $(cat status.txt), expected 2"
    [[ $(cat stderr.txt) == "natjoin: cannot write '/dev/stdout': Broken pipe" ]] || fail "standard error: $(head -c 300 stderr.txt)" ;;
  clean_files_give_no_warning)
    # Files that follow the format plainly: the bundled example, the
    # benchmark shapes at a small scale (but cross, which asks for a
    # product and is told so in a note), and 300 generated files.
    python3 "$here/clean_files.py" 300 clean
    cp "$here/../../examples/school.txt" clean/
    for shape in chain3 fanout star4 zipf2 badorder wide chain20 manyblocks; do
      python3 "$here/../../bench/generate.py" "$shape" 0.01 "gen-$shape" >/dev/null
      cp "gen-$shape/input.txt" "clean/$shape.txt"
    done
    for file in clean/*.txt; do
      status=0
      "${runner[@]}" "$bin" "$file" out.txt 0<&- >stdout.txt 2>stderr.txt || status=$?
      [[ $status == 0 && ! -s stdout.txt ]] || fail "$file: status $status: $(head -c 300 stdout.txt)"
      [[ ! -s stderr.txt ]] || fail "$file: standard error: $(head -c 600 stderr.txt)"
    done ;;
  *) fail "no check named $check" ;;
esac
