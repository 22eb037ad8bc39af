#!/bin/sh
# Installs what Pellucor needs to build, test and run on Debian 12.
# Usage: scripts/install-deps.sh [--run]   (--run adds what the window needs on a desktop-less machine)
set -eu

# file: cpack's package scan; help2man: the man pages; xdg-utils: 访问 and the
# forum open the browser through xdg-open; libxkbcommon-dev: Qt's keyboard
# support, which CMake otherwise looks for and reports missing at every configure.
packages="build-essential cmake ninja-build pkg-config file help2man
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-translations-l10n libgl-dev libxkbcommon-dev
    libcpp-httplib-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    fonts-noto-cjk xdg-utils"
if [ "${1:-}" = "--run" ]; then
    packages="$packages xvfb xauth"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
