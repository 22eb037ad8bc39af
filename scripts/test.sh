#!/bin/sh
# Installs the dependencies, builds Pellucor with its tests and runs every test.
# Usage: scripts/test.sh   (BUILD_DIR=... to build elsewhere; SANITIZE=1 for an ASan/UBSan build)
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
if [ "${SANITIZE:-0}" = 1 ]; then
    build="${BUILD_DIR:-build-asan}"
    extra="-DPELLUCOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
    # Full stacks, so the suppressions for the system libraries' own leaks match.
    # A test whose leak check crashes at exit reruns once (tests/sanitizers).
    export ASAN_OPTIONS="fast_unwind_on_malloc=0:detect_stack_use_after_return=0"
    export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp"
    # The player's stress runs take minutes at full speed; the sanitizers
    # gain nothing from them that the player's own tests do not give.
    skip="-LE stress"
else
    build="${BUILD_DIR:-build}"
    extra=""
    skip=""
fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_TESTS=ON -DPELLUCOR_WERROR=ON $extra
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
# Qt keeps a few files in the user's runtime folder, which a login session
# makes. Without one the tests get a folder of their own, removed however the
# run ends; a caller's folder is used as it is and left alone.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=$(mktemp -d)
    trap 'rm -rf "$runtime"' EXIT
    for signal in INT TERM HUP; do
        # shellcheck disable=SC2064 # the signal's name goes in now
        trap "rm -rf \"\$runtime\"; trap - EXIT $signal; kill -$signal \$\$" $signal
    done
    XDG_RUNTIME_DIR=$runtime
    export XDG_RUNTIME_DIR
else
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)" $skip
