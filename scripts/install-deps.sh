#!/usr/bin/env bash
# Installs what building and testing natjoin needs, when missing.
#   install-deps.sh build     the compiler and CMake: enough to build the tool
#   install-deps.sh windows   the mingw-w64 cross compiler for natjoin.exe
#   install-deps.sh web       what building the browser page needs: the
#                             WebAssembly compiler (emscripten) and Node
#   install-deps.sh web-test  what testing the page adds: Chromium and the
#                             pinned client that drives it
#   install-deps.sh package   what the Debian package adds: dpkg-shlibdeps,
#                             which finds the glibc it depends on
#   install-deps.sh           everything the tests need: the above, GoogleTest
#                             (with its sources, for the Windows build), clang
#                             with the sanitizer runtime of its own version
#                             for the fuzz targets, wine, python3, and man
#                             for the installed manual page
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[[ $(id -u) != 0 ]] && sudo=sudo
updated=0
install() {
  local missing=()
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  ((${#missing[@]} > 0)) || return 0
  ((updated)) || { $sudo apt-get update; updated=1; }
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}
# Debian's emscripten, and Node for its tools and the page's assembly.
install_web() {
  install cmake make emscripten
  command -v node >/dev/null || install nodejs
}
# Chromium, and the tests' npm packages as package-lock.json pins them.
install_web_test() {
  install chromium
  command -v node >/dev/null || install nodejs
  command -v npm >/dev/null || install npm
  [[ -d tests/web/node_modules/puppeteer-core ]] ||
    (cd tests/web && npm ci --no-audit --no-fund >/dev/null)
}
case ${1:-all} in
  build) install g++ cmake make ;;
  windows) install cmake make g++-mingw-w64-x86-64-posix ;;
  web) install_web ;;
  web-test) install_web_test ;;
  package) install dpkg-dev ;;
  all)
    install g++ cmake make libgtest-dev googletest libbenchmark-dev clang g++-mingw-w64-x86-64-posix wine wine64 \
      dpkg-dev man-db
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
    install "libclang-rt-${clang_major}-dev"
    # The memory checks generate inputs and measure runs with Python.
    command -v python3 >/dev/null || install python3
    install_web
    install_web_test
    ;;
  *) echo "usage: install-deps.sh [build|windows|web|web-test|package]" >&2; exit 1 ;;
esac
