#!/usr/bin/env bash
# Load figures of `widget-host apns` with h2load on loopback (Debian's nghttp2-client; not run by the suite).
# The gateway is pinned to 2 cores, the load to others:
#  1. pushes a second at 100 concurrent streams (one connection, and 8 connections of 100 streams), alert
#     pushes (kept as delivered) and Live Activity updates (each through the phone's checks), with the p99
#     latency from h2load's per-request log;
#  2. the gateway's peak resident memory after all of those;
#  3. a rapid reset flood from one client (bench/apns_rapid_reset.py) while another sends 200 pushes a second:
#     the slowest answer the other client had, against its slowest without the flood.
#   bench/apns_load.sh [BUILD_DIR] [SECONDS]      (default build/release, 10 s per timed run)
# On a shared machine the figures move with the neighbours' load: run it more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
seconds=${2:-10}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "apns_load: $program not built (scripts/build.sh release widget-host)" >&2; exit 1; }
command -v h2load >/dev/null || { echo "apns_load: needs h2load (apt-get install nghttp2-client)" >&2; exit 1; }

# Two usable cores for the gateway, the rest for the load.
read -r server_cpus load_cpus < <(python3 -c '
import os
cpus = sorted(os.sched_getaffinity(0))
if len(cpus) < 4: raise SystemExit("apns_load: needs 4 usable cores")
print(",".join(map(str, cpus[:2])), ",".join(map(str, cpus[2:])))')

work=$(mktemp -d)
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT

. bench/apns_fixture.sh
# A provider token (ES256) signed now with the key: openssl signs, Python turns the DER signature into the
# 64 bytes a JWT carries.
token=$(python3 - "$work/key.p8" <<'PY'
import base64, json, subprocess, sys, time
b64 = lambda data: base64.urlsafe_b64encode(data).rstrip(b"=").decode()
signing = b64(json.dumps({"alg": "ES256", "kid": "KEY0000001"}).encode()) + "." + \
    b64(json.dumps({"iss": "TEAM000001", "iat": int(time.time())}).encode())
der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", sys.argv[1]], input=signing.encode(),
                     capture_output=True, check=True).stdout
def integers(der):  # SEQUENCE { INTEGER r, INTEGER s }
    at = 2 if der[1] < 0x80 else 3
    for _ in range(2):
        length = der[at + 1]
        yield int.from_bytes(der[at + 2:at + 2 + length], "big")
        at += 2 + length
print(signing + "." + b64(b"".join(n.to_bytes(32, "big") for n in integers(der))))
PY
)

taskset -c "$server_cpus" "$program" apns --listen 127.0.0.1:0 --devices "$work/devices.json" \
  --auth-key "KEY0000001:TEAM000001:$work/key.p8" --state "$work/state" --max-connections 100 \
  2>"$work/server.log" &
server_pid=$!
for _ in $(seq 300); do grep -q '"listening"' "$work/server.log" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o '"listening":"[^"]*"' "$work/server.log" | head -1 | cut -d'"' -f4)
[ -n "$url" ] || { echo "apns_load: the gateway did not start" >&2; cat "$work/server.log" >&2; exit 1; }

printf '{"aps":{"alert":{"title":"Streak","body":"Keep it up"}}}' >"$work/alert.json"
printf '{"aps":{"timestamp":%d,"event":"update","content-state":{"progress":0.5}}}' "$(date +%s)" \
  >"$work/update.json"
common=(-H "authorization: bearer $token" -H "apns-priority: 10")
alert=("${common[@]}" -H "apns-topic: com.example.app" -H "apns-push-type: alert" -d "$work/alert.json")
update=("${common[@]}" -H "apns-topic: com.example.app.push-type.liveactivity" -H "apns-push-type: liveactivity"
  -d "$work/update.json")

# Prints "pushes/s p99_ms 2xx_share" of one timed h2load run, from its summary and per-request log.
run_h2load() {  # clients streams target [h2load arguments...]
  local clients=$1 streams=$2 target=$3
  shift 3
  rm -f "$work/requests.log"
  taskset -c "$load_cpus" h2load -c "$clients" -m "$streams" -t "$((clients < 4 ? clients : 4))" \
    -D "$seconds" --warm-up-time 1 --log-file "$work/requests.log" "$@" "$url$target" >"$work/h2load.txt"
  local rate p99 ok
  rate=$(grep -o 'finished in [^,]*, [0-9.]* req/s' "$work/h2load.txt" | awk '{print $4}')
  p99=$(awk -F'\t' '{print $3}' "$work/requests.log" | sort -n |
    awk '{v[NR] = $1} END {i = int(NR * 0.99); if (i < 1) i = 1; printf "%.2f", v[i] / 1000}')
  ok=$(awk -F'\t' '$2 == 200 {n++} END {printf "%.4f", n / NR}' "$work/requests.log")
  echo "$rate $p99 $ok"
}

echo "== pushes a second, gateway on cores $server_cpus (${seconds}s per run)"
printf '%-26s %8s %8s %12s %10s %8s\n' push connections streams pushes_per_s p99_ms 200s
for kind in alert update; do
  for clients in 1 8; do
    if [ "$kind" = alert ]; then set -- "${alert[@]}"; target="/3/device/$device"; else
      set -- "${update[@]}"; target="/3/device/$activity"; fi
    printf '%-26s %8s %8s %12s %10s %8s\n' "$kind" "$clients" 100 $(run_h2load "$clients" 100 "$target" "$@")
  done
done
echo "== peak resident memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$server_pid/status")" \
  "(pushes kept for inspection: at most 100,000, notifications the same)"

# The slowest answer (ms) of a client sending 200 pushes a second for the run, one at a time.
slowest_answer() {
  rm -f "$work/requests.log"
  taskset -c "$load_cpus" h2load -c 1 -m 1 --rps 200 -D "$seconds" --log-file "$work/requests.log" \
    "${alert[@]}" "$url/3/device/$device" >/dev/null
  awk -F'\t' '{if ($3 > m) m = $3; if ($2 == 200) ok++} END {printf "%.2f ms over %d pushes, %d answered 200", m / 1000, NR, ok}' \
    "$work/requests.log"
}
echo "== a client at 200 pushes a second: slowest answer"
echo "  alone:                $(slowest_answer)"
taskset -c "$load_cpus" python3 bench/apns_rapid_reset.py "$url" "$((seconds + 2))" >"$work/flood.json" &
flood_pid=$!
sleep 1
echo "  beside a rapid reset: $(slowest_answer)"
wait "$flood_pid"
echo "  the flood: $(cat "$work/flood.json")"
kill -0 "$server_pid" || { echo "apns_load: the gateway died" >&2; exit 1; }
echo "== peak resident memory at the end: $(awk '/VmHWM/ {print $2, $3}' "/proc/$server_pid/status")"
