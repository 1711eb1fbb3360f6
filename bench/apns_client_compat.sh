#!/usr/bin/env bash
# A real APNs client library against `widget-host apns` (not run by the suite): @parse/node-apn, installed
# from the npm registry into a folder of the run, sends a Live Activity's start, three updates (one the phone
# drops) and end, and an alert with media from a file server on 127.0.0.1; bench/apns_client_compat.js then
# checks through the inspection API that each was answered 200 and recorded with the phone's verdict, and that
# the alert was delivered with its attachment. The library is given the gateway's address and CA alone (the
# gateway's own authority, made in the run's state folder), as read from the gateway's listening line.
#   bench/apns_client_compat.sh [BUILD_DIR]      (default build/release; needs node and npm)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "apns_client_compat: $program not built" >&2; exit 1; }
command -v npm >/dev/null || { echo "apns_client_compat: needs node and npm (apt-get install npm)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }; done
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && npm install --silent --no-audit --no-fund --prefix "$work" @parse/node-apn@8 >/dev/null)

# The media: a 1×1 PNG written here, served from 127.0.0.1.
mkdir -p "$work/www"
python3 -c '
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(b"\x00\xff\x80\x00\xff")) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)' "$work/www/cover.png"
bench/file_server.py "$work/www" >"$work/media.port" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/media.port" ] && break; sleep 0.1; done
media="http://127.0.0.1:$(head -1 "$work/media.port")/cover.png"

. bench/apns_fixture.sh
"$program" apns --listen 127.0.0.1:0 --inspect 127.0.0.1:0 --devices "$work/devices.json" \
  --auth-key "KEY0000001:TEAM000001:$work/key.p8" --state "$work/state" 2>"$work/gateway.log" &
pids+=($!)
for _ in $(seq 300); do grep -q '"listening"' "$work/gateway.log" 2>/dev/null && break; sleep 0.1; done
line=$(grep '"listening"' "$work/gateway.log" | head -1)
[ -n "$line" ] || { echo "apns_client_compat: the gateway did not start" >&2; cat "$work/gateway.log" >&2; exit 1; }
field() { python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$line" "$1"; }

NODE_PATH="$work/node_modules" node bench/apns_client_compat.js "$(field listening)" "$(field ca)" \
  "$work/key.p8" KEY0000001 TEAM000001 "$(field inspect)" "$device" "$activity" "$media" \
  "$(sha256sum "$work/www/cover.png" | cut -d' ' -f1)"
