#!/bin/sh
# Checks that Pellucor's own C++ sources are laid out as .clang-format says,
# with clang-format 14 (what Debian 12 ships), so every machine formats alike.
#
#     scripts/check-format.sh          report the files that are off, fail if any
#     scripts/check-format.sh --fix    rewrite them in place (the `format` target)
#
# CLANG_FORMAT=/path/to/clang-format picks another binary. The check installs
# clang-format-14 through scripts/install-deps.sh when it is missing.
set -eu
cd "$(dirname "$0")/.."

case "${1:-}" in
    "") fix=0 ;;
    --fix) fix=1 ;;
    *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac

find_clang_format() {
    if [ -n "${CLANG_FORMAT:-}" ]; then
        echo "$CLANG_FORMAT"
        return 0
    fi
    if command -v clang-format-14 >/dev/null 2>&1; then
        echo clang-format-14
        return 0
    fi
    # A plain clang-format only when it is version 14: another version lays
    # some lines out differently and would report files that are fine.
    if command -v clang-format >/dev/null 2>&1 &&
        clang-format --version | grep -q 'version 14\.'; then
        echo clang-format
        return 0
    fi
    return 1
}

if ! tool=$(find_clang_format); then
    if [ "$fix" = 1 ]; then
        echo "check-format.sh: clang-format 14 is missing; install it with: scripts/install-deps.sh clang-format-14" >&2
        exit 1
    fi
    scripts/install-deps.sh clang-format-14
    tool=$(find_clang_format) || {
        echo "check-format.sh: clang-format-14 is installed but not on PATH" >&2
        exit 1
    }
fi

# The project's own sources; build trees and generated files live elsewhere.
files=$(find app platform result tests tools bench fuzz -path '*/build*' -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)

# shellcheck disable=SC2086
if [ "$fix" = 1 ]; then
    "$tool" -i $files
else
    "$tool" --dry-run --Werror $files
fi
