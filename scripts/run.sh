#!/bin/sh
# Builds Pellucor against the local stand-in site and runs it.
#
#     scripts/run.sh [--headless]
#
# Installs what is missing (with apt-get, as root or through sudo), builds into
# build-local/ (BUILD_DIR to change) with the program's addresses pointed at the
# stand-in site, starts pellucor-site on 127.0.0.1:$PORT (default 8790), runs
# pellucor-extract on the sample pages, then opens the window.
#
# With --headless, or when there is no display, the window opens on a virtual
# display instead (xvfb-run: the first free one from :99 up, or :$DISPLAY_NUM
# when that is set): a screenshot of it goes to build-local/window.png, and it
# runs until Ctrl+C, which stops the window, the display and the site, in that
# order. Whatever the script made in /tmp goes with them.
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

# What the script makes for itself (the runtime folder when there is none, the
# virtual display's authority file) is in one folder of its own, removed
# however the script ends; a caller's runtime folder is left alone. Ctrl+C
# (or SIGTERM, SIGHUP) ends the window first and waits for it, so that it goes
# quietly before its display does, then the display, then the site.
own=""
site_pid=""
display_pid="" # xvfb-run's, which leads a session of its own with the display and the window
finish() {
    if [ -n "$display_pid" ]; then
        kill -TERM "-$display_pid" 2>/dev/null || : # whatever is left in its session
    fi
    if [ -n "$site_pid" ]; then
        kill "$site_pid" 2>/dev/null || :
    fi
    if [ -n "$own" ]; then
        rm -rf "$own"
    fi
}
stop() { # $1: the signal
    if [ -n "$display_pid" ]; then
        if [ -s "$own/window.pid" ]; then
            kill -"$1" "$(cat "$own/window.pid")" 2>/dev/null || :
        else
            # No window yet: the display's session ends as a whole. TERM, as
            # what is started in the background ignores INT.
            kill -TERM "-$display_pid" 2>/dev/null || :
        fi
        # A window that does not go within 10 seconds is killed, display and all.
        (
            trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
            sleep 10 &
            sleeper=$!
            wait "$sleeper" && kill -KILL "-$display_pid" 2>/dev/null
        ) &
        overdue=$!
        wait "$display_pid" 2>/dev/null || :
        kill "$overdue" 2>/dev/null || :
    fi
    finish
    trap - EXIT "$1"
    kill -"$1" $$
}
trap finish EXIT
trap 'stop INT' INT
trap 'stop TERM' TERM
trap 'stop HUP' HUP
own=$(mktemp -d)

# Qt keeps a few files in the user's runtime folder, which a login session makes.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR="$own/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
fi

"$build/tools/site/pellucor-site" --port "$port" >"$build/site.log" 2>&1 &
site_pid=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do
    grep -q listening "$build/site.log" 2>/dev/null && break
    sleep 0.3
done
grep -q listening "$build/site.log" || { cat "$build/site.log"; exit 1; }
echo "stand-in site: $site (log in $build/site.log)"

echo "--- pellucor-extract on the sample pages (README.md says what each shows)"
"$build/app/cli/pellucor-extract" "$site/i/photo/1" "$site/i/photo/2" "$site/i/photo/3" \
    "$site/i/photo/4" "$site/i/photo/5" "$site/i/photo/6" "$site/i/photo/7" "$site/i/photo/8" || true

echo "--- the window: paste $site/i/photo/1 (or 2 to 8, see README.md) and press 提取"
if [ "$headless" = no ]; then
    "$build/app/pellucor"
    exit 0
fi
# On a virtual display. The display and the window run in a session of their
# own, out of reach of the terminal's Ctrl+C, which would end the display at
# once and leave the window complaining of its broken X11 connection: the
# script hears Ctrl+C and ends the window itself, first. The window takes the
# signal's default action back, which a command started in the background
# loses, so that its own handler ends it cleanly. A picture of the screen is
# taken once the window and its version check are up.
if [ -n "${DISPLAY_NUM:-}" ]; then
    display="-n $DISPLAY_NUM"
else
    display=-a
fi
# shellcheck disable=SC2086,SC2016 # $display is one or two words; the inner script expands its own
setsid xvfb-run $display -f "$own/Xauthority" -s "-screen 0 1024x768x24" sh -c '
    echo $$ >"$3"
    window=$$
    (
        sleep 4
        kill -0 "$window" 2>/dev/null || exit 0
        import -window root "$2" && echo "screenshot of the window: $2"
        echo "the window runs on display $DISPLAY; stop it with Ctrl+C. To drive it or look at it from"
        echo "another terminal, first: export DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY"
    ) &
    exec env --default-signal=INT "$1"' sh "$build/app/pellucor" "$build/window.png" "$own/window.pid" &
display_pid=$!
wait "$display_pid"
