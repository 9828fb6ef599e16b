#!/usr/bin/env bash
# Builds the release archives into dist/: natjoin-VERSION-linux-x86_64.tar.gz
# and natjoin-VERSION-windows-x86_64.zip, each with the executable, the
# README, doc/format.md and the example; and natjoin-web-VERSION.zip, the
# browser page in a folder natjoin-web, with doc/format.md.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
bash scripts/install-deps.sh windows
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=OFF >/dev/null
cmake --build build-release -j2
cmake -S . -B build-windows-release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=OFF >/dev/null
cmake --build build-windows-release -j2
mkdir -p dist
for dir in build-release build-windows-release; do
  (cd "$dir" && cpack -B "$PWD/../dist" >/dev/null)
done
rm -rf dist/_CPack_Packages

bash scripts/build-web.sh
version=$(sed -n 's/^project(natjoin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$(mktemp -d)
mkdir "$stage/natjoin-web"
cp build-web/page/* doc/format.md "$stage/natjoin-web/"
rm -f "dist/natjoin-web-$version.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/natjoin-web-$version.zip" --format=zip natjoin-web)
rm -rf "$stage"
ls dist
