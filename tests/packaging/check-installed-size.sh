#!/bin/sh
# Builds the .deb from a build folder and checks that its Installed-Size is
# what it installs: the files' sizes, each rounded up to a KiB at most, and a
# KiB for each link and folder.
#
#     check-installed-size.sh CPACK BUILD_DIR
set -eu
cpack=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    exit 1
fi
deb=$(ls "$work"/out/*.deb)
declared=$(dpkg-deb --field "$deb" Installed-Size)
mkdir "$work/root"
dpkg-deb --extract "$deb" "$work/root"
bytes=$(find "$work/root" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
entries=$(find "$work/root" -mindepth 1 | wc -l)
low=$((bytes / 1024))
high=$(((bytes + 1023) / 1024 + entries))
echo "Installed-Size: $declared KiB; the files: $bytes bytes in $entries entries"
if [ "$declared" -lt "$low" ] || [ "$declared" -gt "$high" ]; then
    echo "Installed-Size is not what the package installs ($low to $high KiB)" >&2
    exit 1
fi
