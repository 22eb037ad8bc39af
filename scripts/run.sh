#!/bin/sh
# Builds Pellucor against the local stand-in site and runs it.
#
#     scripts/run.sh [--headless]
#
# Installs what is missing (with apt-get, as root or through sudo), builds into
# build-local/ (BUILD_DIR to change) with the program's addresses pointed at the
# stand-in site, starts pellucor-site on 127.0.0.1:$PORT (default 8790), runs
# pellucor-extract on the six sample pages, then opens the window.
#
# With --headless, or when there is no display, the window opens on a virtual
# display instead (xvfb-run: the first free one from :99 up, or :$DISPLAY_NUM
# when that is set): a screenshot of it goes to build-local/window.png, and it
# runs until Ctrl+C, which stops the window, the display and the site.
set -eu
cd "$(dirname "$0")/.."

headless=no
[ "${1:-}" = "--headless" ] && headless=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "$headless" = no ]; then
    echo "--- no display (DISPLAY is not set): the window opens on a virtual display"
    headless=yes
fi
port="${PORT:-8790}"
build="${BUILD_DIR:-build-local}"
site="http://127.0.0.1:$port"

if [ "$headless" = yes ]; then
    scripts/install-deps.sh --run imagemagick
else
    scripts/install-deps.sh
fi
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_TESTS=OFF \
    -DPELLUCOR_SITE_HOST="127.0.0.1:$port" -DPELLUCOR_UPDATE_HOST="127.0.0.1:$port" \
    -DPELLUCOR_FORUM_URL="$site/bbs"
cmake --build "$build" -j"$(nproc)"

# Qt keeps a few files in the user's runtime folder, which a login session makes.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi

"$build/tools/site/pellucor-site" --port "$port" >"$build/site.log" 2>&1 &
site_pid=$!
trap 'kill $site_pid 2>/dev/null' EXIT INT TERM
for _ in 1 2 3 4 5 6 7 8 9 10; do
    grep -q listening "$build/site.log" 2>/dev/null && break
    sleep 0.3
done
grep -q listening "$build/site.log" || { cat "$build/site.log"; exit 1; }
echo "stand-in site: $site (log in $build/site.log)"

echo "--- pellucor-extract on the sample pages"
"$build/app/cli/pellucor-extract" "$site/i/photo/1" "$site/i/photo/2" "$site/i/photo/3" \
    "$site/i/photo/4" "$site/i/photo/5" "$site/i/photo/6" || true

echo "--- the window: paste $site/i/photo/1 (or 2 to 7, see README.md) and press 提取"
if [ "$headless" = no ]; then
    "$build/app/pellucor"
    exit 0
fi
# On a virtual display: the window runs in the foreground until it is closed or
# stopped, and a picture of the screen is taken once it and its version check
# are up. In the foreground, the window takes Ctrl+C itself and is gone before
# xvfb-run stops the display; a window started in the background would ignore
# Ctrl+C and outlive its display, complaining of the broken X11 connection.
if [ -n "${DISPLAY_NUM:-}" ]; then
    display="-n $DISPLAY_NUM"
else
    display=-a
fi
# shellcheck disable=SC2086 # $display is one or two words on purpose
xvfb-run $display -s "-screen 0 1024x768x24" sh -c '
    window=$$
    (
        sleep 4
        kill -0 "$window" 2>/dev/null || exit 0
        import -window root "$2" && echo "screenshot of the window: $2"
        echo "the window runs on display $DISPLAY; stop it with Ctrl+C. To drive it or look at it from"
        echo "another terminal, first: export DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY"
    ) &
    exec "$1"' sh "$build/app/pellucor" "$build/window.png"
