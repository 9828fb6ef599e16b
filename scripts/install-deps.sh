#!/usr/bin/env bash
# Installs the packages that building and testing natjoin needs, when missing.
set -euo pipefail
packages=(g++ cmake make libgtest-dev clang libclang-rt-14-dev)
missing=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if ((${#missing[@]} > 0)); then
  sudo=""
  [[ $(id -u) != 0 ]] && sudo=sudo
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
