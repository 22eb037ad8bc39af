#!/bin/sh
# Installs the dependencies, builds Pellucor with its tests and runs every test.
# Usage: scripts/test.sh   (BUILD_DIR=... to build elsewhere; SANITIZE=1 for an ASan/UBSan build)
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
repeat=""
if [ "${SANITIZE:-0}" = 1 ]; then
    build="${BUILD_DIR:-build-asan}"
    extra="-DPELLUCOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
    # Full stacks, so the suppressions for the system's media libraries match.
    export ASAN_OPTIONS="fast_unwind_on_malloc=0:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp"
    # The leak check at exit can lose a race with threads still winding down
    # ("LeakSanitizer has encountered a fatal error"); a second run settles it.
    repeat="--repeat until-pass:2"
else
    build="${BUILD_DIR:-build}"
    extra=""
fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_TESTS=ON -DPELLUCOR_WERROR=ON $extra
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" $repeat
