#!/usr/bin/env bash
# Builds natjoin and runs every test: the suite as released, the browser
# page's tests, the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests that run the pool's workers under
# ThreadSanitizer, the suite with every piece of speed machinery switched
# off, the committed fuzz units, the Windows build under wine, and the
# release archives with the Debian package installed, run and removed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=ON -DNATJOIN_BENCH=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure --no-tests=error -j2

# The browser page: every end-to-end case through the WebAssembly module
# under Node, the same bytes as the native tool on the fuzz corpus and a
# large input, and the page itself in headless Chromium (building the page
# needs only emscripten; its tests add Chromium and the client driving it).
bash scripts/build-web.sh -DNATJOIN_TESTS=ON -DNATJOIN_NATIVE_BINARY="$PWD/build/natjoin"
bash scripts/install-deps.sh web-test
ctest --test-dir build-web --output-on-failure --no-tests=error

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86
export LSAN_OPTIONS=exitcode=86
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNATJOIN_SANITIZE=ON
cmake --build build-sanitize -j2
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j2

# ThreadSanitizer: the unit tests, which run every parallel stage at more
# workers than processors, and the checks whose inputs are large enough
# that every stage runs on all processors (tests/CMakeLists.txt names them).
export TSAN_OPTIONS=halt_on_error=1:exitcode=86
cmake -S . -B build-thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNATJOIN_THREAD_SANITIZE=ON
cmake --build build-thread -j2
ctest --test-dir build-thread --output-on-failure --no-tests=error -j2

# Every piece of speed machinery switched off: the plain paths they stand
# in for still build and give the same output (bench/onoff.sh measures them).
cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=ON -DNATJOIN_PREFETCH=OFF \
  -DNATJOIN_BATCHED_WALK=OFF -DNATJOIN_PARALLEL=OFF \
  -DNATJOIN_FORMATTED_TAILS=OFF -DNATJOIN_PLAIN_LINES=OFF \
  -DNATJOIN_WORD_LOADS=OFF -DNATJOIN_BYTE_CLASSES=OFF -DNATJOIN_READ_AHEAD=OFF \
  -DNATJOIN_LARGE_ROUNDS=OFF -DNATJOIN_RELEASE_PAGES=OFF -DNATJOIN_SPIN_WAIT=OFF \
  -DNATJOIN_SHORT_LINE_CUT=OFF
cmake --build build-plain -j2
ctest --test-dir build-plain --output-on-failure --no-tests=error -j2

# Every committed fuzz unit once (random fuzzing: scripts/fuzz.sh SECONDS).
bash scripts/fuzz.sh replay

# natjoin.exe: its unit tests and end-to-end cases under wine (the checks
# that need ulimit or measure memory run natively only). The wine prefix is
# made first, so that its set-up says nothing during the tests.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
# One server for all the tests, kept 30 s past its last client: the
# packaged server ends as soon as it is idle, and can go just as the next
# test connects ("connection reset by peer"), failing a test that did
# nothing wrong. For the same reason a test that fails is run once more: a
# fault of the program fails both times.
wineserver -w >/dev/null 2>&1 || true
wineserver -p30 >/dev/null 2>&1 || true
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DNATJOIN_TESTS=ON
cmake --build build-windows -j2
ctest --test-dir build-windows --output-on-failure --no-tests=error -j2 --repeat until-pass:2

# The release archives: their contents, and the Debian package installed
# with apt-get, run on the example, its manual page shown, and removed.
bash scripts/package.sh
bash tests/install/package_test.sh . dist
