#!/usr/bin/env bash
# Builds the release archives into dist/: natjoin-VERSION-linux-x86_64.tar.gz
# (the installed tree: bin/natjoin, the manual page, share/doc/natjoin/) and
# the same as the Debian package natjoin_VERSION_amd64.deb;
# natjoin-VERSION-windows-x86_64.zip with bin/natjoin.exe, the README with
# what it links to, the licence and the example; and natjoin-web-VERSION.zip,
# the browser page in a folder natjoin-web, with doc/format.md and the
# licence. Every binary is stripped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
bash scripts/install-deps.sh windows
bash scripts/install-deps.sh package
# Built for /usr, where the Debian package installs, so that the manual
# page names the paths the package uses.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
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
cp build-web/page/* doc/format.md LICENSE "$stage/natjoin-web/"
rm -f "dist/natjoin-web-$version.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/natjoin-web-$version.zip" --format=zip natjoin-web)
rm -rf "$stage"
ls dist
