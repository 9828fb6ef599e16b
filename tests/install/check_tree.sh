#!/usr/bin/env bash
# Checks an installed Linux tree: the one `cmake --install` gives, or the
# release archive unpacked.
#   check_tree.sh SOURCE_DIR ROOT [FLAGS]      checks the tree under ROOT
#   check_tree.sh SOURCE_DIR --install BUILD [FLAGS]
#                                              installs BUILD into a fresh
#                                              folder first, then checks it
# The tree holds bin/natjoin, share/man/man1/natjoin.1 and under
# share/doc/natjoin/ the README, the licence, the example and every file
# the README links to, and nothing else at its top. The manual page renders
# without warnings and holds the synopsis, every message of the README's
# status table and the example's result; the installed tool joins the
# installed example. FLAGS:
#   static     the tool needs no C++ runtime beyond glibc, and no glibc newer
#              than the README names
#   stripped   the tool carries no symbol table
set -u
source_dir=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $1 == --install ]]; then
  root=$work/prefix
  cmake --install "$2" --prefix "$root" >/dev/null || { echo "FAIL: cmake --install $2"; exit 1; }
  shift 2
else
  root=$1
  shift
fi
failed=0
complain() { echo "FAIL: $*"; failed=1; }

doc=$root/share/doc/natjoin
for file in bin/natjoin share/man/man1/natjoin.1 share/doc/natjoin/README.md \
  share/doc/natjoin/LICENSE share/doc/natjoin/examples/school.txt; do
  [[ -f $root/$file ]] || complain "$file is not installed"
done
top=$(cd "$root" && echo *)
[[ $top == "bin share" ]] || complain "the tree's top holds '$top', not 'bin share'"
python3 "$source_dir/tests/install/check_links.py" "$root" || complain "dangling links (above)"

# The page as man shows it, one paragraph a line, so that no line break or
# hyphen splits what is looked for.
page=$root/share/man/man1/natjoin.1
warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
[[ -z $warnings ]] || complain "groff warns about the manual page: $warnings"
shown=$(MANWIDTH=2000 man -l "$page" 2>&1 | tr -s ' ')
expect_shown() { grep -qF -- "$1" <<<"$shown" || complain "the manual page does not show '$1'"; }
expect_shown "natjoin INPUT OUTPUT"
expect_shown "3, Csilla, 30, 5, Logic"
expect_shown 'shown as its bytes, \xc2\xa0,'
messages=$(sed -n 's/^| *[0-9][0-9]* *| *\([^|]*[^ |]\) *|.*/\1/p' "$source_dir/README.md" | tr -d '`')
[[ -n $messages ]] || complain "no status table found in the README"
while IFS= read -r message; do
  expect_shown "$message"
done <<<"$messages"

(cd "$work" && "$root/bin/natjoin" "$doc/examples/school.txt" out.txt </dev/null >stdout.txt 2>&1) ||
  complain "the installed natjoin failed on the installed example: $(cat "$work/stdout.txt")"
cmp -s "$work/out.txt" "$source_dir/tests/cases/school_example/expected.txt" ||
  complain "the installed natjoin's output of the example differs from the school_example case"

for flag in "$@"; do
  case $flag in
    static)
      needed=$(objdump -p "$root/bin/natjoin" | awk '/NEEDED/ {print $2}' | sort | tr '\n' ' ')
      [[ $needed == "ld-linux-x86-64.so.2 libc.so.6 " ]] || complain "natjoin needs $needed"
      newest=$(objdump -T "$root/bin/natjoin" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
      named=$(grep -o 'glibc [0-9][0-9.]*[0-9]' "$source_dir/README.md" | head -1)
      [[ "glibc $newest" == "$named" ]] ||
        complain "natjoin needs glibc $newest, the README names '$named'"
      ;;
    stripped)
      objdump -t "$root/bin/natjoin" | grep -qx 'no symbols' || complain "natjoin is not stripped"
      ;;
  esac
done
exit $failed
