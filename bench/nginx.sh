# nginx for the benchmarks, sourced by bench/download.sh and bench/pages.sh
# once $work is made. It serves $work/www; nginx_start takes the rest of the
# conf's http block (its server blocks, and any setting of their own) on
# standard input. The script's end, however it comes, stops nginx and removes
# $work.
nginx_pid=""
nginx_cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap nginx_cleanup EXIT
trap 'exit 130' INT TERM

# nginx's worker may run as another user: it must read the files.
chmod 755 "$work"
mkdir -p "$work/www" "$work/nginx"

nginx_start() {
    {
        cat <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
CONF
        cat
        echo "}"
    } >"$work/nginx/nginx.conf"
    nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
    nginx_pid=$!
}

# nginx_wait URL: until nginx answers URL, five seconds at most.
nginx_wait() {
    for _ in $(seq 50); do
        curl -sfI "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
}
