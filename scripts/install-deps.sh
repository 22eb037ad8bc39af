#!/bin/sh
# Installs, on Debian 12, what Pellucor needs to build, test and run, and
# whatever further packages a caller names.
#
#     scripts/install-deps.sh [--run] [PACKAGE...]
#
# --run adds what the window needs on a machine without a desktop (a virtual
# display). The fuzzing and benchmark scripts and the formatting check call it
# with their own tools (the check: clang-format-14).
# Runs apt-get as root, or through sudo when there is one.
set -eu

# file: cpack's package scan; help2man: the man pages; xdg-utils: 访问 and the
# forum open the browser through xdg-open; libxkbcommon-dev: Qt's keyboard
# support, which CMake otherwise looks for and reports missing at every configure;
# libcurl4-openssl-dev: every transfer; zlib1g-dev: undoing a page's
# compression; ca-certificates: what https is checked against;
# liblz4-dev: pictures kept as pixels may be packed with LZ4 (platform/BakedImage.h).
packages="build-essential cmake ninja-build pkg-config file help2man
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-translations-l10n libgl-dev libxkbcommon-dev
    libcurl4-openssl-dev zlib1g-dev ca-certificates libcpp-httplib-dev liblz4-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    fonts-noto-cjk xdg-utils"
if [ "${1:-}" = "--run" ]; then
    packages="$packages xvfb xauth"
    shift
fi
packages="$packages $*"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

as_root=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
        echo "install-deps.sh: these packages are missing and installing them needs root:$missing" >&2
        exit 1
    }
    as_root="sudo"
fi
echo "Installing:$missing"
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
