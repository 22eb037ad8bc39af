#!/bin/sh
# Many pages in one run: PAGES video page addresses (default 5000) on
# pellucor-extract's standard input, beside one curl process that fetches the
# same addresses, both from nginx on loopback serving PAGE_FILE at every
# /i/photo/N; wall and CPU time of each, in alternating rounds.
#
#     bench/pages.sh BUILD_DIR PAGE_FILE [TABLE]
#
# pellucor-extract takes only addresses of the site host it was built with,
# so nginx listens there: that build's PELLUCOR_SITE_HOST must be
# 127.0.0.1:PORT with PORT free. Called by bench/run.sh, which stops the
# stand-in site first; TABLE gets the rows in run.sh's format, else they are
# printed. ROUNDS (default 5) sets the rounds.
set -eu
cd "$(dirname "$0")/.."
build="$1"
page_file="$2"
table="${3:-/dev/stdout}"
pages="${PAGES:-5000}"
rounds="${ROUNDS:-5}"

host=$(sed -n 's/^PELLUCOR_SITE_HOST:STRING=//p' "$build/CMakeCache.txt")
case "$host" in
127.0.0.1:[0-9]*) ;;
*) echo "bench/pages.sh: $build is built for $host, not for a loopback port" >&2; exit 2 ;;
esac

scripts/install-deps.sh nginx-light curl time >/dev/null
work=$(mktemp -d)
. bench/nginx.sh
cp "$page_file" "$work/www/page.html"
chmod 644 "$work/www/page.html"
nginx_start <<CONF
    keepalive_requests 100000;
    server {
        listen $host;
        root $work/www;
        location /i/photo/ { default_type "text/html; charset=utf-8"; try_files /page.html =404; }
    }
CONF
nginx_wait "http://$host/i/photo/1"

seq "$pages" | sed "s|^|http://$host/i/photo/|" >"$work/addresses"
sed 's|.*|url = "&"\noutput = "/dev/null"|' "$work/addresses" >"$work/curl.conf"
extract="$build/app/cli/pellucor-extract"
"$extract" - <"$work/addresses" >"$work/out.json" 2>"$work/extract.err" ||
    { echo "bench/pages.sh: pellucor-extract failed:" >&2; cat "$work/extract.err" >&2; exit 1; }
[ "$(grep -c '"fetched":true' "$work/out.json")" -eq "$pages" ] ||
    { echo "bench/pages.sh: not every page was fetched" >&2; exit 1; }

measure() {
    name="$1"
    shift
    /usr/bin/time -f "%e %U %S" -o "$work/one.time" "$@" <"$work/addresses" >/dev/null 2>"$work/$name.err" ||
        { echo "bench/pages.sh: $name failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
    cat "$work/one.time" >>"$work/$name.times"
}
echo "--- $pages pages in one run, $rounds alternating rounds" >&2
for _ in $(seq "$rounds"); do
    measure curl curl -s -K "$work/curl.conf"
    measure extract "$extract" -
done

. bench/table.sh
row "k. $pages pages on stdin, wall, vs one curl" "$(wall extract)" "$(wall curl)" s "<=1.1"
row "k. $pages pages on stdin, CPU, vs one curl" "$(cpu extract)" "$(cpu curl)" s "-"
