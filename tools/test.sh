#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   tools/test.sh             normal build in build/
#   tools/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   tools/test.sh --tsan      ThreadSanitizer build in build-tsan/ of the tests of the code that
#                             starts threads (the parallel helper, level loading; no Qt)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
if [ "${1:-}" = "--tsan" ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORKUL_TSAN=ON \
        -DVORKUL_GUI=OFF -DVORKUL_BENCH=OFF
    cmake --build build-tsan -j "$(nproc)" --target test_threads
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/tests/test_threads
    exit
fi
dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    dir=build-asan
    opts=(-DCMAKE_BUILD_TYPE=Debug -DVORKUL_SANITIZE=ON -DVORKUL_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja "${opts[@]}"
cmake --build "$dir" -j "$(nproc)"
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests that open windows with OpenGL need an X server: run the whole suite under Xvfb. The
# server is not reset when its last client goes (a test program connecting during a reset
# finds no display).
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
