#!/usr/bin/env bash
# Checks the release archives in DIST (scripts/package.sh builds them):
#   package_test.sh SOURCE_DIR DIST
# The Linux archive holds the tree check_tree.sh checks, stripped and with
# its C++ runtime linked in; the Windows and browser archives hold the
# licence and no dangling link, natjoin.exe stripped. The Debian package
# depends on the glibc the README names, installs with apt-get, holds the
# licence where Debian keeps it, runs the installed example, shows its
# manual page with `man natjoin`, and is removed again.
set -u
source_dir=$(realpath "$1")
dist=$(realpath "$2")
version=$(sed -n 's/^project(natjoin VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
work=$(mktemp -d)
failed=0
complain() { echo "FAIL: $*"; failed=1; }
sudo=""
[[ $(id -u) != 0 ]] && sudo=sudo
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
installed=0
cleanup() {
  ((installed)) && apt remove natjoin >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

unpack() { mkdir -p "$work/$1" && (cd "$work/$1" && cmake -E tar xf "$dist/$2") || complain "cannot unpack $2"; }
unpack linux "natjoin-$version-linux-x86_64.tar.gz"
bash "$source_dir/tests/install/check_tree.sh" "$source_dir" "$work/linux/natjoin-$version-linux-x86_64" \
  static stripped || complain "the Linux archive (above)"

unpack windows "natjoin-$version-windows-x86_64.zip"
windows=$work/windows/natjoin-$version-windows-x86_64
for file in bin/natjoin.exe README.md LICENSE examples/school.txt; do
  [[ -f $windows/$file ]] || complain "the Windows archive lacks $file"
done
python3 "$source_dir/tests/install/check_links.py" "$windows" || complain "dangling links in the Windows archive"
x86_64-w64-mingw32-objdump -t "$windows/bin/natjoin.exe" | grep -qx 'no symbols' ||
  complain "natjoin.exe is not stripped"

unpack web "natjoin-web-$version.zip"
for file in index.html format.md LICENSE; do
  [[ -f $work/web/natjoin-web/$file ]] || complain "the browser archive lacks $file"
done
python3 "$source_dir/tests/install/check_links.py" "$work/web" || complain "dangling links in the browser archive"

debs=("$dist"/natjoin_"$version"_*.deb)
glibc=$(grep -o 'glibc [0-9][0-9.]*[0-9]' "$source_dir/README.md" | head -1 | cut -d' ' -f2)
if [[ ! -f ${debs[0]} ]]; then
  complain "no Debian package natjoin_${version}_*.deb"
elif [[ $(dpkg-deb -f "${debs[0]}" Depends) != "libc6 (>= $glibc)" ]]; then
  complain "the package depends on '$(dpkg-deb -f "${debs[0]}" Depends)', not on the README's glibc $glibc"
elif ! apt install "${debs[0]}" >"$work/apt.log" 2>&1; then
  complain "apt-get install ${debs[0]} failed: $(tail -5 "$work/apt.log")"
else
  installed=1
  (cd "$work" && natjoin /usr/share/doc/natjoin/examples/school.txt out.txt </dev/null) ||
    complain "the packaged natjoin failed on the packaged example"
  cmp -s "$work/out.txt" "$source_dir/tests/cases/school_example/expected.txt" ||
    complain "the packaged natjoin's output of the example differs from the school_example case"
  [[ -f /usr/share/doc/natjoin/copyright ]] || complain "the package has no /usr/share/doc/natjoin/copyright"
  MANWIDTH=2000 man natjoin 2>&1 | grep -q 'natjoin INPUT OUTPUT' || complain "man natjoin does not show the page"
  apt remove natjoin >/dev/null 2>&1 || complain "apt-get remove natjoin failed"
  installed=0
  [[ ! -e /usr/bin/natjoin ]] || complain "/usr/bin/natjoin is still there after the package's removal"
fi
((failed)) || echo "archives and Debian package: all checks passed"
exit $failed
