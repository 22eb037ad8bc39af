#!/bin/sh
# Checks that each man page holds its word, byte for byte in UTF-8, and the
# sections and tagged entries it must have.
#
#     check-man-pages.sh PAGE.gz WORD [ITEM]... [-- PAGE.gz WORD [ITEM]...]...
#
# ITEM: ".SH NAME", a section heading as the page writes it (.SH "SEE ALSO");
# ".TP TAG", an entry tagged TAG (an indented paragraph would say it as text).
set -eu
fail() {
    printf '%s: %s\n' "$page" "$1" >&2
    exit 1
}
while [ $# -ge 2 ]; do
    page=$1 word=$2
    shift 2
    text=$(gzip -dc "$page")
    if ! printf '%s\n' "$text" | grep -qF "$word"; then
        echo "$page: \"$word\" is missing; the lines that should hold it:" >&2
        printf '%s\n' "$text" | grep -n '??' >&2 || true
        exit 1
    fi
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        case $1 in
        ".SH "*)
            printf '%s\n' "$text" | grep -qxF "$1" || fail "no section $1" ;;
        ".TP "*)
            printf '%s\n' "$text" | grep -A1 -xF .TP | grep -qxF "${1#.TP }" || fail "no entry tagged ${1#.TP }" ;;
        *)
            fail "unknown item $1" ;;
        esac
        shift
    done
    if [ $# -gt 0 ]; then shift; fi
done
