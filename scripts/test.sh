#!/bin/sh
# Installs the dependencies, builds Pellucor with its tests and runs every test.
# Usage: scripts/test.sh   (BUILD_DIR=... to build elsewhere; SANITIZE=1 for an ASan/UBSan build)
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
if [ "${SANITIZE:-0}" = 1 ]; then
    build="${BUILD_DIR:-build-asan}"
    extra="-DPELLUCOR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
else
    build="${BUILD_DIR:-build}"
    extra=""
fi
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_TESTS=ON -DPELLUCOR_WERROR=ON $extra
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
