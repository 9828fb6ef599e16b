#!/usr/bin/env bash
# Runs natjoin on one case directory and compares what it did with what the
# case expects. A case holds:
#   input.txt        copied to in.txt in a fresh work directory (optional)
#   names            "INPUT OUTPUT": other names for in.txt and out.txt
#   args             the arguments, split at white space (default: in.txt out.txt)
#   existing_out.txt copied to out.txt before the run (optional)
#   layout           lines "dir NAME", "symlink TARGET NAME" or "hardlink TARGET NAME"
#   expected.txt     the bytes out.txt must hold; without it out.txt must not exist
#   stdout           the bytes standard output must hold (default: nothing)
#   status           the exit status (default: 0)
#   stderr           the bytes standard error must hold (default: nothing)
# Standard input is closed; in.txt must stay unchanged.
set -u
bin=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
complain() { echo "FAIL: $*"; failed=1; }

in_name=in.txt
out_name=out.txt
[[ -f $case_dir/names ]] && read -r in_name out_name <"$case_dir/names"
[[ -f $case_dir/input.txt ]] && cp "$case_dir/input.txt" "$work/$in_name"
[[ -f $case_dir/existing_out.txt ]] && cp "$case_dir/existing_out.txt" "$work/$out_name"
if [[ -f $case_dir/layout ]]; then
  while read -r kind a b; do
    case $kind in
      dir) mkdir -p "$work/$a" ;;
      symlink) ln -s "$a" "$work/$b" ;;
      hardlink) ln "$work/$a" "$work/$b" ;;
    esac
  done <"$case_dir/layout"
fi
args=("$in_name" "$out_name")
[[ -f $case_dir/args ]] && read -r -a args <"$case_dir/args"
[[ -f $case_dir/args && ! -s $case_dir/args ]] && args=()

# NATJOIN_RUNNER runs a tool built for another system (wine for Windows).
read -r -a runner <<<"${NATJOIN_RUNNER:-}"
(cd "$work" && timeout 60 "${runner[@]}" "$bin" "${args[@]}" 0<&- >stdout.actual 2>stderr.actual)
status=$?

expected_status=0
[[ -f $case_dir/status ]] && expected_status=$(<"$case_dir/status")
[[ $status == "$expected_status" ]] || complain "exit status $status, expected $expected_status"

if [[ -f $case_dir/stdout ]]; then
  cmp -s "$work/stdout.actual" "$case_dir/stdout" || complain "standard output differs: $(head -c 200 "$work/stdout.actual")"
else
  [[ -s $work/stdout.actual ]] && complain "standard output not empty: $(head -c 200 "$work/stdout.actual")"
fi

if [[ -f $case_dir/stderr ]]; then
  cmp -s "$work/stderr.actual" "$case_dir/stderr" || complain "standard error differs: $(head -c 2000 "$work/stderr.actual")"
else
  [[ -s $work/stderr.actual ]] && complain "standard error not empty: $(head -c 2000 "$work/stderr.actual")"
fi

if [[ -f $case_dir/expected.txt ]]; then
  if ! cmp -s "$work/$out_name" "$case_dir/expected.txt"; then
    complain "$out_name differs from expected.txt"
    diff <(cat -A "$case_dir/expected.txt") <(cat -A "$work/$out_name") | head -20
  fi
elif [[ -e $work/$out_name ]]; then
  complain "$out_name exists but the case expects none"
fi

if [[ -f $case_dir/input.txt ]] && ! cmp -s "$work/$in_name" "$case_dir/input.txt"; then
  complain "$in_name was changed"
fi
exit $failed
