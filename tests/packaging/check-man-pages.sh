#!/bin/sh
# Checks that each man page holds its word, byte for byte in UTF-8.
#
#     check-man-pages.sh PAGE.gz WORD [PAGE.gz WORD]...
set -eu
while [ $# -ge 2 ]; do
    page=$1 word=$2
    shift 2
    if ! gzip -dc "$page" | grep -qF "$word"; then
        echo "$page: \"$word\" is missing; the lines that should hold it:" >&2
        gzip -dc "$page" | grep -n '??' >&2 || true
        exit 1
    fi
done
