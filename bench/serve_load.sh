#!/usr/bin/env bash
# Load figures of `widget-host serve` with wrk on loopback (Debian's wrk; not needed by the test suite):
#  1. warm render of the small widget as PNG, one request at a time on one worker: median and p99 latency,
#     drawn (answer cache off) and served from the answer cache;
#  2. throughput of the same render with one worker per core and 8 connections: requests/s and p99;
#  3. resident memory after 1,000 and after 20,000 mixed requests (every route, format, zone and locale).
#   bench/serve_load.sh [BUILD_DIR] [SECONDS]      (default build/release, 20 s per timed run)
# On a shared machine the wall-clock figures move with the neighbours' load: run it more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
seconds=${2:-20}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "serve_load: $program not built (scripts/build.sh release widget-host)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "serve_load: needs wrk (apt-get install wrk)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT

start_server() {  # workers [answer cache MB, default 0: every request drawn]
  "$program" serve --listen 127.0.0.1:0 --workers "$1" --queue 256 --answer-cache-mb "${2:-0}" \
    2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 300); do grep -q '"listening"' "$work/server.log" 2>/dev/null && break; sleep 0.1; done
  url=$(grep -o '"listening":"[^"]*"' "$work/server.log" | head -1 | cut -d'"' -f4)
  [ -n "$url" ] || { echo "serve_load: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
}
rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }
# COUNT more mixed requests. wrk waits out its whole -d even when every thread has stopped at its share, so it
# is stopped once the access log holds the answers (one line each).
mixed_requests() {
  local target=$(($(wc -l <"$work/server.log") + $1))
  REQUESTS=$1 THREADS=2 wrk -t2 -c4 -d1800s -s bench/serve_mixed.lua "$url" >/dev/null &
  local wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null && [ "$(wc -l <"$work/server.log")" -lt "$target" ]; do sleep 0.2; done
  kill "$wrk_pid" 2>/dev/null || true
  wait "$wrk_pid" 2>/dev/null || true
}

for cache in 0 32; do
  if [ "$cache" = 0 ]; then what="drawn"; else what="from the answer cache"; fi
  echo "== warm small PNG, $what, one worker, one connection (${seconds}s)"
  start_server 1 "$cache"
  ROUTE=small-png wrk -t1 -c1 -d2s -s bench/serve_mixed.lua "$url" >/dev/null  # warm-up
  ROUTE=small-png wrk -t1 -c1 -d"${seconds}s" --latency -s bench/serve_mixed.lua "$url" |
    grep -E "Requests/sec|^ +(50|99)%"
  stop_server
done

workers=$(nproc)
echo "== small PNG throughput, $workers workers, 8 connections (${seconds}s)"
start_server "$workers"
ROUTE=small-png wrk -t2 -c8 -d2s -s bench/serve_mixed.lua "$url" >/dev/null
ROUTE=small-png wrk -t2 -c8 -d"${seconds}s" --latency -s bench/serve_mixed.lua "$url" |
  grep -E "Requests/sec|^ +(50|90|99)%|Non-2xx"
stop_server

echo "== resident memory over mixed requests, $workers workers"
start_server "$workers"
echo "after start: $(rss_kb) kB"
mixed_requests 1000
first=$(rss_kb)
echo "after 1000: $first kB"
mixed_requests 19000
last=$(rss_kb)
echo "after 20000: $last kB ($(awk -v a="$first" -v b="$last" 'BEGIN {printf "%+.1f%%", (b - a) * 100 / a}'))"
grep -c '"status":200' "$work/server.log" | sed 's/^/answers with 200 in the access log: /'
stop_server
