#!/bin/sh
# Measures Pellucor against its speed and memory goals and prints one table of
# medians and ratios. Usage, from anywhere:
#
#     bench/run.sh                 (RUNS=N process runs per median, default 21, at least 15)
#
# Builds with -DPELLUCOR_BUILD_BENCH=ON in build-bench (BUILD_DIR to change),
# compiling in the stand-in site's loopback address as the site host, starts
# pellucor-site on a free loopback port, runs every benchmark beside its
# baseline and stops the site. The machine is shared, so each goal is a ratio
# of two medians taken in the same run. Not part of ctest: the figures depend
# on the machine and its load.
set -eu
cd "$(dirname "$0")/.."

build="${BUILD_DIR:-build-bench}"
runs="${RUNS:-21}"
jobs=2 # the build machines are shared
[ "$runs" -ge 15 ] 2>/dev/null || { echo "bench/run.sh: RUNS must be a number of at least 15" >&2; exit 64; }
started=$(date +%s)

# --- tools -------------------------------------------------------------------
scripts/install-deps.sh --run g++ libbenchmark-dev libjpeg62-turbo-dev hyperfine time curl ffmpeg python3 nginx-light
have_ytdlp=no
command -v yt-dlp >/dev/null 2>&1 && have_ytdlp=yes

work=$(mktemp -d)
site_pid=""
files_pid=""
xvfb_pid=""
cleanup() {
    for pid in $site_pid $files_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
log="$build/bench.log"

# --- the stand-in site on a free loopback port ---------------------------------
# The site host is compiled in, so the port of the last run is tried first: a
# port that is still free spares a rebuild.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_BENCH=ON -DPELLUCOR_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$jobs" --target pellucor-site
mkdir -p "$build"
: >"$log"

start_site() {
    : >"$work/site.log"
    "$build/tools/site/pellucor-site" --port "$1" >"$work/site.log" 2>&1 &
    site_pid=$!
    for _ in $(seq 50); do
        grep -q "^listening" "$work/site.log" && return 0
        kill -0 "$site_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
    site_pid=""
    return 1
}
last_host=$(sed -n 's/^PELLUCOR_SITE_HOST:STRING=//p' "$build/CMakeCache.txt")
last_port=${last_host#127.0.0.1:}
case "$last_port" in
'' | *[!0-9]*) last_port=0 ;;
esac
start_site "$last_port" || start_site 0 || { cat "$work/site.log"; exit 1; }
site=$(sed -n 's/^listening on //p' "$work/site.log")
host=${site#http://}
echo "stand-in site: $site"

# --- build -------------------------------------------------------------------
cmake -S . -B "$build" -G Ninja -DPELLUCOR_BUILD_BENCH=ON -DPELLUCOR_BUILD_TESTS=OFF \
    -DPELLUCOR_SITE_HOST="$host" >/dev/null
cmake --build "$build" -j"$jobs" --target bench_parse bench_pictures pellucor-extract bench_extract_floor \
    bench_window bench_minimal_window bench_files bench_download

extract="$build/app/cli/pellucor-extract"
pictures="$build/bench/bench_pictures"
page="$site/i/photo/1"
poster="$site/img/poster/1.jpg"
avatar="$site/img/avatar/1.jpg"
"$extract" "$page" | grep -q "\"poster\":\"$poster\"" || { echo "pellucor-extract cannot cut $page" >&2; exit 1; }
curl -s -o "$work/page1.html" "$page"

# --- the table -----------------------------------------------------------------
table="$work/table"
: >"$table"
. bench/table.sh

# fine NAME COMMAND...: the median wall time in ms of each command, one a line,
# into $work/NAME.ms. hyperfine runs all of one command's runs before the next
# command's, so the runs are split into rounds that take turns: a burst of load
# from the machine's other users then falls on every command alike.
fine() {
    name="$1"
    shift
    rounds=3
    per_round=$(((runs + rounds - 1) / rounds))
    for round in $(seq "$rounds"); do
        hyperfine -N --style basic --warmup 2 --runs "$per_round" --export-json "$work/$name.$round.json" "$@" \
            >>"$log" 2>&1
    done
    python3 - "$work/$name" "$rounds" >"$work/$name.ms" <<'PY'
import json, statistics, sys
stem, rounds = sys.argv[1], int(sys.argv[2])
pooled = {}
for r in range(1, rounds + 1):
    for i, result in enumerate(json.load(open(f"{stem}.{r}.json"))["results"]):
        pooled.setdefault(i, []).extend(result["times"])
for i in sorted(pooled):
    print(f"{statistics.median(pooled[i]) * 1000:.3f}")
PY
}
# ms NAME N: the median of the N-th command of `fine NAME`.
ms() {
    sed -n "${2}p" "$work/$1.ms"
}

# 1. The cut and the address rule beside a memmem scan, in one process.
echo "--- bench_parse (about half a minute)"
"$build/bench/bench_parse" --benchmark_color=false >"$work/parse.txt" 2>&1
cat "$work/parse.txt" >>"$log"
awk '/^medians in microseconds/ { on = 1; next } on && /^[0-9]+KiB / { print $1, $2, $3, $6, $8 }' "$work/parse.txt" |
    while read -r size scan parse rule copying; do
        row "1. ParseBody, $size page, vs memmem" "$parse" "$scan" us "<=6"
        row "1. address rule, $size page, vs memmem" "$rule" "$scan" us "-"
        note "1. copying cut / ParseBody, $size page" "$copying (the shared ranges save this)"
    done

# a. A whole extraction as a process beside one bare curl of the page, and the
#    least a process with pellucor-extract's libraries takes.
echo "--- a. pellucor-extract vs curl, $runs runs each"
fine a "$extract $page" "curl -s -o /dev/null $page" "$build/bench/bench_extract_floor"
row "a. pellucor-extract vs curl, one page" "$(ms a 1)" "$(ms a 2)" ms "<=1.1"
row "a. its floor: QtCore and libcurl loaded, vs curl" "$(ms a 3)" "$(ms a 2)" ms "-"

# b. Waiting is free: CPU spent over a page the site holds back for 5 s.
echo "--- b. pellucor-extract on a page delayed by 5 s, 3 runs"
for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S" -o "$work/b.time" "$extract" "$page?delay=5000" >"$work/b.out"
    grep -q '"fetched":true' "$work/b.out" || { echo "the delayed page was not fetched" >&2; exit 1; }
    cat "$work/b.time" >>"$log"
    awk '{ print ($2 + $3) / 5 }' "$work/b.time"
done | median >"$work/b.ratio"
cpu=$(awk '{ print $1 * 5 }' "$work/b.ratio")
awk -v r="$(cat "$work/b.ratio")" -v cpu="$cpu" 'BEGIN {
    printf "%-44s %10.3fs  %10s   %8.4f  %7s  %s\n", "b. CPU during a 5 s page wait (process)", cpu, "5s wait", r, "<=0.02", r <= 0.02 ? "met" : "FAILED"
}' >>"$table"

# c. Extraction with the poster and the avatar beside one curl of the three
#    addresses; yt-dlp's extraction beside ours.
echo "--- c. extraction and pictures vs curl, $runs runs each"
fine c "$pictures extract $page" "curl -s -o /dev/null -o /dev/null -o /dev/null $page $poster $avatar"
row "c. extract + poster + avatar vs curl of 3" "$(ms c 1)" "$(ms c 2)" ms "<=2.5"
if [ "$have_ytdlp" = yes ]; then
    echo "--- c. yt-dlp -j vs pellucor-extract, $runs runs each"
    yt-dlp --version >>"$log"
    yt-dlp -j --no-config "$page" >"$work/ytdlp.json" 2>"$work/ytdlp.err" || true
    cat "$work/ytdlp.err" >>"$log"
    if grep -q "/video/1.mp4" "$work/ytdlp.json"; then
        fine y "$extract $page" "yt-dlp -j --no-config $page"
        row "c. pellucor-extract vs yt-dlp -j (x faster)" "$(ms y 1)" "$(ms y 2)" ms ">=20"
    else
        note "c. pellucor-extract vs yt-dlp -j" "yt-dlp found no video: $(head -c 200 "$work/ytdlp.err")"
    fi
else
    note "c. pellucor-extract vs yt-dlp -j" "yt-dlp is not installed (apt-get install yt-dlp)"
fi

# d. The poster loader on a huge picture beside a whole decode of a full-HD one.
echo "--- d. pictures: 4000x4000 as the poster vs a 1920x1080 decode"
"$pictures" draw 4000 4000 "$work/big.jpg"
"$pictures" draw 1920 1080 "$work/hd.jpg"
"$pictures" compare "$work/big.jpg" "$work/hd.jpg" "$runs" >"$work/d.txt"
cat "$work/d.txt" >>"$log"
row "d. LoadPicture 4000^2 at 377x397 vs 1080p" "$(sed -n 's/.*poster_ms=\([0-9.]*\).*/\1/p' "$work/d.txt")" \
    "$(sed -n 's/.*decode_ms=\([0-9.]*\).*/\1/p' "$work/d.txt")" ms "<=2"
# The same decode beside libjpeg-turbo's own at the scale Qt picks, in one
# process, both from the bytes in memory.
echo "--- d. the poster's decode vs libjpeg-turbo, in-process"
"$pictures" scaled "$work/big.jpg" "$runs" >"$work/dj.txt"
cat "$work/dj.txt" >>"$log"
row "d. poster decode 4000^2 vs libjpeg-turbo 1/8" "$(sed -n 's/.*ours_ms=\([0-9.]*\).*/\1/p' "$work/dj.txt")" \
    "$(sed -n 's/.*turbo_ms=\([0-9.]*\).*/\1/p' "$work/dj.txt")" ms "<=1.1"
peak_kb() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
        cat "$work/rss"
    done | median
}
big_kb=$(peak_kb "$pictures" load "$work/big.jpg" 377x397)
awk -v big="$big_kb" 'BEGIN {
    printf "%-44s %10.1fMB %12s %9s %7s  %s\n", "d. peak RSS of that load, as a process", big / 1024, "-", "-", "<32MB", big < 32 * 1024 ? "met" : "FAILED"
}' >>"$table"

# --- the window, offscreen ------------------------------------------------------
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.multimedia.*=false"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
window="$build/bench/bench_window"
minimal="$build/bench/bench_minimal_window"

# inside NAME COMMAND...: runs COMMAND, which times itself and prints
# "WHAT_ms=X"; adds X to $work/NAME.inside and its peak RSS in KB to $work/NAME.kb.
inside() {
    name="$1"
    shift
    if ! /usr/bin/time -f "%M" -o "$work/$name.rss" "$@" >"$work/$name.out" 2>>"$log"; then
        echo "failed: $*" >&2
        cat "$work/$name.out" "$work/$name.rss" >&2
        exit 1
    fi
    sed -n 's/^[a-z_]*_ms=//p' "$work/$name.out" >>"$work/$name.inside"
    tail -n 1 "$work/$name.rss" >>"$work/$name.kb"
}
median_of() {
    median <"$work/$1"
}

# e. Start to the first paint: the real window beside the least window with a
#    video player, turn about.
echo "--- e. window start to first paint, $runs runs each"
for _ in $(seq "$runs"); do
    inside e_ours "$window" start
    inside e_min "$minimal"
    inside e_label "$minimal" label
done
row "e. start to first paint vs minimal window" "$(median_of e_ours.inside)" "$(median_of e_min.inside)" ms "<=1.0"
row "e. its text floor: minimal + one CJK label" "$(median_of e_label.inside)" "$(median_of e_min.inside)" ms "-"
row "e. peak RSS at first paint vs minimal window" "$(median_of e_ours.kb | awk '{ print $1 / 1024 }')" \
    "$(median_of e_min.kb | awk '{ print $1 / 1024 }')" MB "<=1.5"
# The same on screens of two pixels a point and of one and a half, where the
# window draws its pictures made for two.
for scale in 2 1.5; do
    echo "--- e. window start at ${scale}x, $runs runs each"
    for _ in $(seq "$runs"); do
        inside "e_ours_$scale" env QT_SCALE_FACTOR="$scale" "$window" start
        inside "e_min_$scale" env QT_SCALE_FACTOR="$scale" "$minimal"
    done
    row "e. the same at ${scale}x (QT_SCALE_FACTOR)" "$(median_of "e_ours_$scale.inside")" \
        "$(median_of "e_min_$scale.inside")" ms "<=1.0"
done
fine e "$window start" "$minimal"
row "e. the same as whole processes" "$(ms e 1)" "$(ms e 2)" ms "-"

# f. A press of 提取 on a page with a full-HD poster, which the stand-in site
#    does not draw: bench_files serves the page and the pictures.
echo "--- f. 提取 with a 1920x1080 poster vs curl of the three, $runs runs each"
mkdir -p "$work/files/i/photo" "$work/files/img"
"$pictures" draw 1920 1080 "$work/files/img/poster.jpg"
"$pictures" draw 100 100 "$work/files/img/avatar.jpg"
"$build/bench/bench_files" "$work/files" >"$work/files.log" 2>&1 &
files_pid=$!
for _ in $(seq 50); do
    grep -q "^listening" "$work/files.log" && break
    sleep 0.1
done
files=$(sed -n 's/^listening on //p' "$work/files.log")
[ -n "$files" ] || { cat "$work/files.log"; exit 1; }
# The site's own markup, pointing at the big poster.
printf '%s\r\n' '<!DOCTYPE html>' '<html lang="zh-CN">' '<head>' '<meta charset="utf-8">' \
    '<title>山城小李的作品</title>' '</head>' '<body>' '<div class="work">' '<div class="user">' \
    '<div id="qqzone_web">' '<span>山城小李: 火锅真好吃 </span>' "<img src=\"$files/img/avatar.jpg\">" '</div>' \
    '<p style="white-space:nowrap;"> 2013-06-01 </p>' '</div>' '<div class="player">' \
    "<video poster=\"$files/img/poster.jpg\" src=\"$site/video/1.mp4\" controls=\"controls\" preload=\"none\"></video>" \
    '</div>' '</div>' '</body>' '</html>' >"$work/files/i/photo/1"
hd_page="$files/i/photo/1"
for _ in $(seq "$runs"); do
    inside f_ours "$window" extract "$hd_page" --site "${files#http://}" --update "$host"
    curl -s -o /dev/null -o /dev/null -o /dev/null -w '%{time_total}\n' \
        "$hd_page" "$files/img/poster.jpg" "$files/img/avatar.jpg" |
        awk '{ t += $1 } END { print t * 1000 }' >>"$work/f_curl.transfers"
done
fine f "curl -s -o /dev/null -o /dev/null -o /dev/null $hd_page $files/img/poster.jpg $files/img/avatar.jpg"
row "f. 提取 to 视频提取完毕.. vs curl of the three" "$(median_of f_ours.inside)" "$(ms f 1)" ms "<=3"
row "f. the same vs curl's own transfer times" "$(median_of f_ours.inside)" "$(median_of f_curl.transfers)" ms "-"
kill "$files_pid" 2>/dev/null || true
wait "$files_pid" 2>/dev/null || true
files_pid=""

# g. The play icon to the first frame, clicked as soon as the pointer is on it
#    and after it rested there a second, beside ffmpeg decoding the first frame
#    of the same file and a bare QMediaPlayer playing it.
echo "--- g. play icon to the first frame vs ffmpeg, $runs runs each"
video="$site/video/1.mp4"
for _ in $(seq "$runs"); do
    inside g_ours "$window" play "$page" --update "$host"
    inside g_rest "$window" play "$page" --update "$host" --rest 1000
    inside g_min "$minimal" play "$video"
done
fine g "ffmpeg -v error -nostdin -i $video -frames:v 1 -f null -"
row "g. icon to first frame, rested 1 s, vs ffmpeg" "$(median_of g_rest.inside)" "$(ms g 1)" ms "<=0.3"
row "g. icon to first frame, at once, vs ffmpeg" "$(median_of g_ours.inside)" "$(ms g 1)" ms "<=1.0"
row "g. bare QMediaPlayer to first frame vs ffmpeg" "$(median_of g_min.inside)" "$(ms g 1)" ms "-"

# h. Memory at rest: what the window holds 1.5 s and 10 s after it is mapped,
#    beside the minimal window, on a virtual X display, where a window's pixels
#    are shared with the server as on a desktop. Both run without OpenGL: the
#    minimal window's visible video widget would otherwise load the machine's
#    OpenGL, on a machine without a graphics card Mesa's software renderer with
#    its LLVM, about 50 MB that says nothing of either window (ours shows no
#    video at rest and loads none either way); the last row shows that figure.
#    Memory figures barely move between runs: REST_RUNS (default 5) runs each.
rest_runs="${REST_RUNS:-5}"
echo "--- h. memory at rest, 1.5 s and 10 s after mapping, $rest_runs runs each (about $((rest_runs * 22 + 11)) s)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>>"$log" &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(cat "$work/display")"
# at_rest NAME GL COMMAND...: runs COMMAND on the virtual display, with OpenGL
# ("machine") or without ("none"); adds each figure it prints, rest_MS_PART_kb=X,
# to $work/NAME.MS_PART.
at_rest() {
    name="$1"
    gl="$2"
    shift 2
    if [ "$gl" = none ]; then
        set -- env QT_XCB_GL_INTEGRATION=none "$@"
    fi
    if ! DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@" >"$work/$name.out" 2>>"$log"; then
        echo "failed: $*" >&2
        cat "$work/$name.out" >&2
        exit 1
    fi
    sed -n 's/^rest_\([0-9]*_[a-z]*\)_kb=\([0-9]*\)$/\1 \2/p' "$work/$name.out" | while read -r key kb; do
        echo "$kb" >>"$work/$name.$key"
    done
}
for _ in $(seq "$rest_runs"); do
    at_rest h_ours none "$window" rest --update "$host"
    at_rest h_min none "$minimal" rest
done
at_rest h_min_gl machine "$minimal" rest
mb() {
    median_of "$1" | awk '{ print $1 / 1024 }'
}
for at in 1500 10000; do
    after="$(awk -v ms="$at" 'BEGIN { print ms / 1000 }') s"
    row "h. RSS $after after mapping vs minimal window" "$(mb "h_ours.${at}_rss")" "$(mb "h_min.${at}_rss")" MB "<=1.5"
    row "h. its anonymous part, $after" "$(mb "h_ours.${at}_anon")" "$(mb "h_min.${at}_anon")" MB "<=2"
    row "h. its file-backed part, $after" "$(mb "h_ours.${at}_file")" "$(mb "h_min.${at}_file")" MB "-"
done
row "h. minimal window with OpenGL vs without, 1.5 s" "$(mb h_min_gl.1500_rss)" "$(mb h_min.1500_rss)" MB "-"
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# i. A large file downloaded from nginx, beside curl -o (bench/download.sh).
echo "--- i. downloads vs curl -o"
bench/download.sh "$build" "$table"

# k. Many pages in one run, beside one curl process (bench/pages.sh): nginx
# serves the stand-in's page at the site host's port, so the site goes first.
echo "--- k. 5000 pages through pellucor-extract - vs one curl"
kill "$site_pid" 2>/dev/null || true
wait "$site_pid" 2>/dev/null || true
site_pid=""
bench/pages.sh "$build" "$work/page1.html" "$table"

# --- report ----------------------------------------------------------------------
finished=$(date +%s)
echo
echo "Pellucor benchmarks, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
printf '%-44s %12s %12s %9s %7s  %s\n' "item" "ours" "baseline" "ratio" "goal" "result"
cat "$table"
echo "run took $((finished - started)) s; raw output in $log"
