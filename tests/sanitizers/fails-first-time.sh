#!/bin/sh
# fails-first-time.sh STATE TEXT: the first run (no file STATE yet) prints TEXT
# and fails; every later run passes. A stand-in for an intermittent test, to
# check what rerun-after-tracer-crash.sh reruns.
if [ ! -e "$1" ]; then
    : >"$1"
    printf '%b\n' "$2"
    exit 1
fi
echo "passed on a later run"
