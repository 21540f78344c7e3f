#!/usr/bin/env bash
# Load test of the local HTTP server, from a second process (wrk), next to nginx with one
# worker serving files of the same sizes (sendfile, open_file_cache), in the same run:
#   - "/reqlocal" (a command answered from the shared value store) and a cached web page,
#     20 keep-alive connections each: requests per second and p99 latency, each next to
#     nginx serving a file of the same number of body bytes. Every pair runs REPEATS times
#     (local and nginx alternating) and the median and the per-run ratios are printed;
#     first with every core free, then with the local server and nginx each pinned to the
#     same two cores (taskset) and wrk on two others;
#   - "/reqxml" round trips (page -> local server -> simulated broker -> page) on one
#     connection, next to the plain channel round trip and a TCP echo (qmxDataSocketBench),
#     REPEATS times alternating, with the per-run ratios and their median.
# The demo host provides the running server (`qmxdemo --serve`). Installs wrk and
# nginx-light itself; they are not needed by the build or the tests.
#
# Usage: bench/http-bench.sh [seconds per run, default 10] [repeats, default 3]
# Builds qmxdemo and qmxDataSocketBench with bench/build.sh (build/bench, Release; QMX_JOBS
# takes fewer compiler jobs). QMX_BENCH_BUILD=DIR takes them from an existing build folder
# (e.g. a build to compare with) instead of building them.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_PER_RUN="${1:-10}"
REPEATS="${2:-3}"
BUILD="${QMX_BENCH_BUILD:-$ROOT/build/bench}"

need=()
for p in wrk nginx-light curl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # The package's own service is not wanted: policy-rc.d keeps it from starting.
  $SUDO sh -c 'printf "#!/bin/sh\nexit 101\n" > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d'
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" || true
  $SUDO rm -f /usr/sbin/policy-rc.d
fi

if [ -z "${QMX_BENCH_BUILD:-}" ]; then
  # The benchmarks' own Release folder (QMX_JOBS takes fewer compiler jobs).
  "$ROOT/bench/build.sh" qmxdemo qmxDataSocketBench >/dev/null
fi

WORK="$(mktemp -d)"
DEMO_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$DEMO_PID" ] && kill "$DEMO_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The demo host, serving until stopped; it prints the signed page address when ready.
"$BUILD/demo/qmxdemo" --serve --home "$WORK/home" >"$WORK/demo.txt" 2>&1 &
DEMO_PID=$!
for _ in $(seq 1 300); do
  grep -q "serving" "$WORK/demo.txt" && break
  kill -0 "$DEMO_PID" 2>/dev/null || { cat "$WORK/demo.txt"; echo "the demo host stopped" >&2; exit 1; }
  sleep 0.1
done
PAGE_URL="$(grep "serving" "$WORK/demo.txt" | grep -o 'http://127\.0\.0\.1:[0-9]*/[^ ]*' | tail -1)"
[ -n "$PAGE_URL" ] || { cat "$WORK/demo.txt"; echo "no page address" >&2; exit 1; }
BASE="${PAGE_URL%%/web/*}"
PAGE_PATH="${PAGE_URL#"$BASE"}"
PAGE_PATH="${PAGE_PATH%%\?*}"

# The signed page load hands out the cookie every command needs.
curl -s -D "$WORK/headers" -o "$WORK/page.body" "$PAGE_URL"
COOKIE="$(grep -i '^set-cookie:' "$WORK/headers" | head -1 | sed -e 's/^[Ss]et-[Cc]ookie: *//' -e 's/;.*//' | tr -d '\r')"
[ -n "$COOKIE" ] || { echo "the page set no cookie" >&2; exit 1; }
PAGE_BYTES="$(stat -c %s "$WORK/page.body")"
curl -s -o "$WORK/reqlocal.body" -H "Cookie: $COOKIE" "$BASE/reqlocal?mobilecode="
LOCAL_BYTES="$(stat -c %s "$WORK/reqlocal.body")"

# nginx, one worker, the same number of body bytes, on a port nobody uses, set up as a
# static file server is usually run: files sent with sendfile, their descriptors and sizes
# kept open, keep-alive connections not cut after a thousand requests.
NGINX_PORT=""
for p in $(seq 28080 28180); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then NGINX_PORT=$p; break; fi
done
mkdir -p "$WORK/www" "$WORK/nginx"
head -c "$PAGE_BYTES" /dev/urandom >"$WORK/www/page.bin"
head -c "$LOCAL_BYTES" /dev/urandom >"$WORK/www/reqlocal.bin"
# nginx's worker drops root for an unprivileged user, which must reach the file.
chmod 0755 "$WORK" "$WORK/www"
chmod 0644 "$WORK/www/page.bin" "$WORK/www/reqlocal.bin"
cat >"$WORK/nginx/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_timeout 65;
  keepalive_requests 100000;
  open_file_cache max=1000 inactive=60s;
  open_file_cache_valid 60s;
  open_file_cache_min_uses 1;
  open_file_cache_errors on;
  client_body_temp_path $WORK/nginx;
  proxy_temp_path $WORK/nginx;
  fastcgi_temp_path $WORK/nginx;
  uwsgi_temp_path $WORK/nginx;
  scgi_temp_path $WORK/nginx;
  server { listen 127.0.0.1:$NGINX_PORT; root $WORK/www; }
}
EOF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX_PID=$!
sleep 0.5

cat >"$WORK/post.lua" <<'EOF'
wrk.method = "POST"
wrk.body = "Action=1001&StockCode=800001&ReqLinkType=0"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
EOF

CPUS="$(nproc)"
SERVER_CPUS="0,1"
LOAD_CPUS="2,3"
if [ "$CPUS" -lt 4 ]; then LOAD_CPUS="0-$((CPUS - 1))"; fi

# Puts every thread of the processes (and their children) on the given cores.
pin() {
  local cpus="$1"; shift
  local pid
  for pid in "$@" $(for p in "$@"; do pgrep -P "$p" || true; done); do
    taskset -a -p -c "$cpus" "$pid" >/dev/null
  done
}

# wrk's latency figure ("812.00us", "1.20ms", "2.00s") in microseconds.
to_us() {
  awk -v t="$1" 'BEGIN {
    n = t + 0; u = t; sub(/^[0-9.]+/, "", u);
    if (u == "ms") n *= 1000; else if (u == "s") n *= 1000000; else if (u == "m") n *= 60000000;
    printf "%.0f", n }'
}

# One wrk run: sets RPS and P99 (microseconds), prints a line.
run_wrk() {
  local name="$1" prefix="$2"; shift 2
  local out errors
  out="$($prefix wrk --latency -d "${SECONDS_PER_RUN}s" "$@")"
  RPS="$(echo "$out" | awk '/Requests\/sec/ {printf "%.0f", $2}')"
  P99="$(to_us "$(echo "$out" | awk '$1 == "99%" {print $2}')")"
  errors="$(echo "$out" | grep -E 'Non-2xx|Socket errors' | tr -s ' ' | paste -sd ';' - || true)"
  printf '  %-40s %9s req/s   p99 %7s us   %s\n' "$name" "$RPS" "$P99" "$errors"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

# Local target against nginx serving a file of the same size, REPEATS times, alternating.
compare() {
  local name="$1" localUrl="$2" nginxUrl="$3" cookie="$4" prefix="$5"
  local -a lr lp nr np rr pr
  local i
  echo "$name"
  for i in $(seq 1 "$REPEATS"); do
    if [ -n "$cookie" ]; then
      run_wrk "local  (run $i)" "$prefix" -t2 -c20 -H "Cookie: $cookie" "$localUrl"
    else
      run_wrk "local  (run $i)" "$prefix" -t2 -c20 "$localUrl"
    fi
    lr+=("$RPS"); lp+=("$P99")
    run_wrk "nginx  (run $i)" "$prefix" -t2 -c20 "$nginxUrl"
    nr+=("$RPS"); np+=("$P99")
    rr+=("$(ratio "${lr[-1]}" "${nr[-1]}")"); pr+=("$(ratio "${lp[-1]}" "${np[-1]}")")
  done
  printf '  median: local %s req/s p99 %s us; nginx %s req/s p99 %s us\n' \
    "$(median "${lr[@]}")" "$(median "${lp[@]}")" "$(median "${nr[@]}")" "$(median "${np[@]}")"
  printf '  local/nginx per run: req/s %s (median %s), p99 %s (median %s)\n' \
    "${rr[*]}" "$(median "${rr[@]}")" "${pr[*]}" "$(median "${pr[@]}")"
}

workloads() {
  local prefix="$1"
  compare "/reqlocal ($LOCAL_BYTES bytes)" "$BASE/reqlocal?mobilecode=" \
    "http://127.0.0.1:$NGINX_PORT/reqlocal.bin" "$COOKIE" "$prefix"
  compare "cached page $PAGE_PATH ($PAGE_BYTES bytes)" "$BASE$PAGE_PATH" \
    "http://127.0.0.1:$NGINX_PORT/page.bin" "" "$prefix"
}

# Ratios from a busy machine say little: the load is printed before and after.
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "local server $BASE, nginx 127.0.0.1:$NGINX_PORT (1 worker); wrk -t2 -c20, ${SECONDS_PER_RUN}s a run, $REPEATS runs"
echo "load average before: $(load)"
echo "=== every core free ($CPUS cores)"
workloads ""
echo "=== local server and nginx each pinned to cores $SERVER_CPUS, wrk on cores $LOAD_CPUS"
pin "$SERVER_CPUS" "$DEMO_PID" "$NGINX_PID"
workloads "taskset -c $LOAD_CPUS"
pin "0-$((CPUS - 1))" "$DEMO_PID" "$NGINX_PID"

echo "--- round trips on one connection, $REPEATS runs (page and channel alternating)"
rtr=()
for i in $(seq 1 "$REPEATS"); do
  run_wrk "local /reqxml -> broker -> page (run $i)" "" -t1 -c1 -H "Cookie: $COOKIE" -s "$WORK/post.lua" "$BASE/reqxml"
  page_us="$(awk -v r="$RPS" 'BEGIN { printf "%.1f", (r > 0) ? 1e6 / r : 0 }')"
  bench_out="$("$BUILD/bench/qmxDataSocketBench" --benchmark_filter=RoundTrip --benchmark_min_time=1 2>/dev/null)"
  echo "$bench_out" | grep '^BM_' | sed 's/^/  /'
  channel_us="$(echo "$bench_out" | awk '/^BM_DataSocketRoundTrip/ { printf "%.1f", $2 / 1000 }')"
  echo_us="$(echo "$bench_out" | awk '/^BM_TcpEchoRoundTrip/ { printf "%.1f", $2 / 1000 }')"
  rtr+=("$(awk -v p="$page_us" -v c="$channel_us" 'BEGIN { printf "%.0f", (c > 0) ? (p / c - 1) * 100 : 0 }')")
  printf '  /reqxml %s us, channel %s us (+%s %%), TCP echo %s us (channel %sx echo)\n' \
    "$page_us" "$channel_us" "${rtr[-1]}" "$echo_us" "$(ratio "$channel_us" "$echo_us")"
done
printf '  /reqxml over the channel round trip per run: +%s %% (median +%s %%)\n' \
  "$(IFS=' '; echo "${rtr[*]}" | sed 's/ / +/g')" "$(median "${rtr[@]}")"
echo "load average after: $(load)"
