#!/bin/sh
# Runs one test program of the sanitizer build: rerun-after-tracer-crash.sh PROGRAM [ARG...]
#
# LeakSanitizer's check at exit stops every thread through a tracer process,
# which can crash ("Tracer caught signal 11", "LeakSanitizer has encountered a
# fatal error") before it has checked anything. Only that case runs the
# program once more. Any other failure
# stands, and so does a crash of the tracer in a run whose own checks failed or
# whose output holds a sanitizer report, so that an intermittent fault is seen.
set -u

# The sanitizer runtime of GCC 13 and older takes some dynamic TLS blocks of glibc 2.25+
# for blocks with a glibc 2.19 header (when one lands 16 bytes into a page) and
# hands the tracer a wild range to scan: a crash that depends on the memory
# layout, so a rerun rarely helps. Not intercepting __tls_get_addr avoids it;
# what such blocks point to then counts as leaked, so nothing is hidden.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT INT TERM

"$@" >"$output" 2>&1
status=$?
cat "$output"

[ "$status" -eq 0 ] && exit 0
grep -q -e 'Tracer caught signal' -e 'LeakSanitizer has encountered a fatal error' "$output" || exit "$status"
if grep -q -e '^FAIL!' -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer: detected memory leaks' \
    -e 'runtime error:' "$output"; then
    exit "$status"
fi
echo "--- the leak checker crashed at exit, not the test: running it once more"
"$@"
