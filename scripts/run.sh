#!/bin/sh
# Installs the dependencies, builds Pellucor against the local stand-in site and
# runs it: the stand-in site on 127.0.0.1:$PORT (default 8790), pellucor-extract
# on every sample page, then the window.
set -eu
cd "$(dirname "$0")/.."

port="${PORT:-8790}"
build="${BUILD_DIR:-build-local}"
site="http://127.0.0.1:$port"

scripts/install-deps.sh --run
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_TESTS=OFF \
    -DPELLUCOR_SITE_HOST="127.0.0.1:$port" -DPELLUCOR_UPDATE_HOST="127.0.0.1:$port" \
    -DPELLUCOR_FORUM_URL="$site/bbs"
cmake --build "$build" -j"$(nproc)"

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
"$build/app/extract/cli/pellucor-extract" "$site/i/photo/1" "$site/i/photo/2" "$site/i/photo/3" \
    "$site/i/photo/4" "$site/i/photo/5" "$site/i/photo/6" || true

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "--- no display: the window needs one (DISPLAY is not set)."
    echo "    Run this from a desktop session, or under a virtual display: xvfb-run -a $0"
    exit 0
fi
echo "--- the window: paste $site/i/photo/1 (or 2 to 6) and press 提取"
"$build/app/pellucor"
