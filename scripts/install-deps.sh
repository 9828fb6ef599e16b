#!/usr/bin/env bash
# Installs the packages that building and testing natjoin needs, when
# missing: the compiler and CMake, GoogleTest, and clang with the sanitizer
# runtime of its own version for the fuzz targets.
set -euo pipefail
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
install g++ cmake make libgtest-dev clang
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
install "libclang-rt-${clang_major}-dev"
