#!/bin/sh
# Downloads at the engine's limit: a large file from nginx on loopback, saved
# by `curl -o`, by `pellucor-extract --download` (a page naming the file) and
# by the window's download engine alone (bench_download), in alternating
# rounds; wall time, CPU (user + sys) and peak memory of each as a process.
#
#     bench/download.sh BUILD_DIR [TABLE]
#
# Called by bench/run.sh, which builds what it needs; TABLE gets the rows in
# run.sh's format, else they are printed. SIZE_MB (default 512) and ROUNDS
# (default 5) set the file and the rounds.
#
# Then a server that paces each connection (nginx's limit_rate, 2 MB/s, as
# video CDNs do) with a THROTTLED_MB file (default 16): curl -o over one
# connection, aria2c -x4 -s4 -k1M and pellucor-extract --download over four.
set -eu
cd "$(dirname "$0")/.."
build="$1"
table="${2:-/dev/stdout}"
size_mb="${SIZE_MB:-512}"
rounds="${ROUNDS:-5}"

throttled_mb="${THROTTLED_MB:-16}"

scripts/install-deps.sh nginx-light curl time aria2 >/dev/null
work=$(mktemp -d)
. bench/nginx.sh
mkdir -p "$work/out"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/www/big.mp4"
head -c "$((throttled_mb * 1024 * 1024))" /dev/urandom >"$work/www/paced.mp4"
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
paced_port=$(free_port)
nginx_start <<CONF
    sendfile on;
    types { video/mp4 mp4; }
    server { listen 127.0.0.1:$port; root $work/www; }
    server { listen 127.0.0.1:$paced_port; root $work/www; limit_rate 2m; }
CONF
url="http://127.0.0.1:$port/big.mp4"
nginx_wait "$url"
# The page pellucor-extract reads in place of a fetched one: it names the file.
printf '<div id="qqzone_web">\r\n<span>bench: download </span>\r\n<img src="">\r\n</div>\r\n<p style="white-space:nowrap;"> 2013-06-01 </p>\r\n<video poster="" src="%s"></video>\r\n' \
    "$url" >"$work/page.html"
paced_url="http://127.0.0.1:$paced_port/paced.mp4"
sed "s|$url|$paced_url|" "$work/page.html" >"$work/paced.html"

extract="$build/app/cli/pellucor-extract"
engine="$build/bench/bench_download"
# measure NAME COMMAND...: wall, CPU and peak RSS (KiB) of one run into NAME.times.
measure() {
    name="$1"
    shift
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -f "%e %U %S %M" -o "$work/one.time" "$@" >/dev/null 2>"$work/$name.err" ||
        { echo "bench/download.sh: $name failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
    cat "$work/one.time" >>"$work/$name.times"
}
echo "--- downloads: a ${size_mb} MiB file from nginx, $rounds alternating rounds" >&2
for _ in $(seq "$rounds"); do
    measure curl curl -s -o "$work/out/c.mp4" "$url"
    measure extract "$extract" --download "$work/out" --page "$work/page.html"
    measure aria aria2c -q -x4 -s4 -k1M --allow-overwrite=true -d "$work/out" -o a.mp4 "$url"
    measure engine "$engine" "$url" "$work/out/e.mp4"
done
cmp -s "$work/www/big.mp4" "$work/out/e.mp4" || { echo "bench/download.sh: the engine's copy differs" >&2; exit 1; }
echo "--- downloads: a ${throttled_mb} MiB file at 2 MB/s a connection, $rounds alternating rounds" >&2
for _ in $(seq "$rounds"); do
    measure paced_curl curl -s -o "$work/out/c.mp4" "$paced_url"
    measure paced_aria aria2c -q -x4 -s4 -k1M --allow-overwrite=true -d "$work/out" -o a.mp4 "$paced_url"
    measure paced_extract "$extract" --download "$work/out" --page "$work/paced.html"
done
# The last run was ours: its file is the one in the folder.
cmp -s "$work/www/paced.mp4" "$(ls -d "$work"/out/*.mp4 | head -1)" ||
    { echo "bench/download.sh: the paced copy differs" >&2; exit 1; }

. bench/table.sh
row "i. --download ${size_mb} MiB, wall, vs curl -o" "$(wall extract)" "$(wall curl)" s "<=1.1"
row "i. --download ${size_mb} MiB, CPU, vs curl -o" "$(cpu extract)" "$(cpu curl)" s "<=1.3"
row "i. download engine, wall, vs curl -o" "$(wall engine)" "$(wall curl)" s "<=1.1"
row "i. download engine, CPU, vs curl -o" "$(cpu engine)" "$(cpu curl)" s "<=1.3"
row "i. --download peak RSS vs 64 MB" "$(rss_mb extract)" 64 MB "<=1.0"
row "i. download engine peak RSS vs curl -o" "$(rss_mb engine)" "$(rss_mb curl)" MB "-"
row "i. --download ${size_mb} MiB, wall, vs aria2c -x4" "$(wall extract)" "$(wall aria)" s "-"
row "i. --download ${size_mb} MiB, CPU, vs aria2c -x4" "$(cpu extract)" "$(cpu aria)" s "-"
row "j. paced ${throttled_mb} MiB, wall, vs curl -o" "$(wall paced_extract)" "$(wall paced_curl)" s "<=0.3"
row "j. paced ${throttled_mb} MiB, wall, vs aria2c -x4" "$(wall paced_extract)" "$(wall paced_aria)" s "<=1.1"
row "j. paced ${throttled_mb} MiB, CPU, vs aria2c -x4" "$(cpu paced_extract)" "$(cpu paced_aria)" s "-"
row "j. paced --download peak RSS vs 64 MB" "$(rss_mb paced_extract)" 64 MB "<=1.0"
