#!/usr/bin/env bash
# Scale-out on a real balancer: three replicas of `widget-host serve` behind HAProxy (Debian's package:
# apt-get install haproxy wrk), /healthz as the health check, all on 127.0.0.1. Two wrk runs drive the
# small widget through HAProxy, signed GETs on 4 connections and POST renders (bench/serve_mixed.lua's
# small-png route) on 4 more, while each replica in turn gets SIGTERM, is started again and rejoins; the run
# passes when no request of either failed (wrk's non-2xx answers and socket errors are zero). A POST met by a
# stopping replica's 503 is retried only because HAProxy buffers the request (`option http-buffer-request`).
#   bench/rolling_restart.sh [BUILD_DIR] [SECONDS]      (default build/release, 30 s of load)
# Not part of the test suite: it takes half a minute and needs HAProxy. Bounded: 8 connections, SECONDS long.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
seconds=${2:-30}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "rolling_restart: $program not built (scripts/build.sh release widget-host)" >&2; exit 1; }
for tool in haproxy wrk; do
  command -v "$tool" >/dev/null || { echo "rolling_restart: needs $tool (apt-get install haproxy wrk)" >&2; exit 1; }
done

work=$(mktemp -d)
declare -a pids ports
haproxy_pid= wrk_pid= post_pid=
cleanup() {
  [ -n "$wrk_pid" ] && kill "$wrk_pid" 2>/dev/null || true
  [ -n "$post_pid" ] && kill "$post_pid" 2>/dev/null || true
  for pid in "${pids[@]:-}"; do [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true; done
  [ -n "$haproxy_pid" ] && kill "$haproxy_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The replicas share one key file, as they would share a secret in production.
umask 077
printf 'bench %s\n' "$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')" >"$work/keys"

start_replica() {  # index
  local log="$work/replica-$1.log"
  "$program" serve --listen "127.0.0.1:${ports[$1]}" --workers 1 --drain 5 --answer-cache-mb 0 \
    --signing-key-file "$work/keys" 2>>"$log" &
  pids[$1]=$!
  for _ in $(seq 300); do
    curl -fs "http://127.0.0.1:${ports[$1]}/healthz" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "rolling_restart: replica $1 did not start" >&2; cat "$log" >&2; exit 1
}

for i in 0 1 2; do ports[$i]=$(free_port); start_replica "$i"; done
front=$(free_port)
stats=$(free_port)

# The same configuration as the README's deployment section, on loopback ports.
cat >"$work/haproxy.cfg" <<CFG
global
  log stderr format short local0 notice
defaults
  mode http
  log global
  option httplog
  timeout connect 2s
  timeout client 30s
  timeout server 15s
  # A replica that stops accepting (SIGTERM) refuses the connection or closes an idle one: try another.
  retries 3
  option redispatch 1
  # A request is retried only while HAProxy holds its body: POSTs are read whole before a replica is chosen.
  option http-buffer-request
  retry-on conn-failure empty-response 503
frontend render
  bind 127.0.0.1:$front
  default_backend replicas
frontend stats
  bind 127.0.0.1:$stats
  stats enable
  stats uri /stats
backend replicas
  balance roundrobin
  option httpchk GET /healthz
  http-check expect status 200
  default-server check inter 500ms fall 2 rise 2 maxconn 8
  server r0 127.0.0.1:${ports[0]}
  server r1 127.0.0.1:${ports[1]}
  server r2 127.0.0.1:${ports[2]}
CFG
haproxy -c -f "$work/haproxy.cfg" >/dev/null
haproxy -db -f "$work/haproxy.cfg" 2>"$work/haproxy.log" &
haproxy_pid=$!
for _ in $(seq 100); do curl -fs "http://127.0.0.1:$front/healthz" >/dev/null 2>&1 && break; sleep 0.1; done

target=$("$program" sign "http://127.0.0.1:$front/v1/widgets/DayStreakWidget/render?family=small&format=png&now=2024-03-30T09:00:00Z" \
  --key-file "$work/keys" --expires-in 3600)
wrk -t2 -c4 -d"${seconds}s" --latency "$target" >"$work/wrk.txt" &
wrk_pid=$!
ROUTE=small-png wrk -t2 -c4 -d"${seconds}s" --latency -s bench/serve_mixed.lua "http://127.0.0.1:$front" \
  >"$work/wrk-post.txt" 2>"$work/wrk-post.err" &
post_pid=$!

# Each replica in turn: SIGTERM, wait for its exit (it drains what it has), start it again, let HAProxy see it
# healthy twice before the next one goes.
sleep 3
for i in 0 1 2; do
  kill -TERM "${pids[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  echo "replica $i: SIGTERM, exit status $status"
  start_replica "$i"
  sleep 2
done
wait "$wrk_pid" || true
wrk_pid=
wait "$post_pid" || true
post_pid=

failures=0
for kind in get post; do
  file="$work/wrk.txt"
  [ "$kind" = post ] && file="$work/wrk-post.txt"
  requests=$(awk '/requests in/ {print $1}' "$file")
  non2xx=$(awk '/Non-2xx/ {print $NF}' "$file")
  socket_errors=$(awk -F'[ ,]+' '/Socket errors/ {print $4 + $6 + $8 + $10}' "$file")
  cat "$file"
  echo "== $kind: ${requests:-0} requests through HAProxy, ${non2xx:-0} non-2xx, ${socket_errors:-0} socket errors"
  failures=$((failures + ${non2xx:-0} + ${socket_errors:-0}))
  [ -n "$requests" ] && [ "$requests" -gt 0 ] || failures=$((failures + 1))
done
served=$(cat "$work"/replica-*.log | grep -c '"route":"/v1/widgets/DayStreakWidget/render","status":200' || true)
echo "== replicas logged $served drawn answers 200; $failures failed"
[ "$failures" = 0 ]
