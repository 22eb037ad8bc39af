#!/bin/sh
# Builds the fuzz targets with clang 14, libFuzzer, ASan and UBSan in
# build-fuzz and runs each for SECONDS (default 60). Usage, from anywhere:
#
#     fuzz/run.sh [SECONDS] [TARGET...]     (TARGET: parsebody address decode codings; default all)
#
# Each target first replays its past findings (fuzz/regressions/TARGET/), then
# fuzzes from the seeds in fuzz/corpus/TARGET/ and the corpus it grew before
# (build-fuzz/corpus/TARGET/). A finding stops that target and lands in
# build-fuzz/findings/; the script ends with status 1 if any target found one.
# Not part of ctest.
set -eu
cd "$(dirname "$0")/.."

seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets="${*:-parsebody address decode codings}"
build="${BUILD_DIR:-build-fuzz}"

scripts/install-deps.sh clang-14 libclang-rt-14-dev

# Debug keeps Qt's assertions in the code under test; -O1 keeps it fast enough.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DPELLUCOR_FUZZ=ON \
    -DPELLUCOR_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" >/dev/null
executables=""
for t in $targets; do
    executables="$executables fuzz_$t"
done
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $executables

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.debug=false}"
status=0
for t in $targets; do
    exe="$build/fuzz/fuzz_$t"
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    if [ -d "fuzz/regressions/$t" ] && [ -n "$(ls -A "fuzz/regressions/$t")" ]; then
        echo "--- $t: replaying fuzz/regressions/$t"
        "$exe" fuzz/regressions/"$t"/* || { status=1; continue; }
    fi
    echo "--- $t: fuzzing for $seconds s"
    if ! "$exe" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "fuzz/corpus/$t"; then
        echo "--- $t: FINDING in $findings" >&2
        status=1
    fi
done
exit "$status"
