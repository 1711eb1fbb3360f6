#!/usr/bin/env bash
# The preview matrix: wall time and peak RSS (/usr/bin/time -v) of `widget-host preview` over 4 devices ×
# 3 languages × 4 appearances (48 cells, every presentation bare and in place), the pictures and bytes it
# writes; then the render service's largest preview (12 cells, kMaxPreviewCells) as a zip: time, answer size
# and the server's resident memory after it.
#   bench/preview_matrix.sh [BUILD_DIR]      (default build/release)
# On a shared machine the wall-clock figures move with the neighbours' load: run it more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "preview_matrix: $program not built (scripts/build.sh release widget-host)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "preview_matrix: needs /usr/bin/time (Debian's time)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
device=(--now 2026-12-15T09:41:00 --time-zone Europe/Berlin --store "$work/store.sqlite3")

echo "== preview: 4 devices × 3 languages × 4 appearances"
/usr/bin/time -v "$program" preview "${device[@]}" --devices all --languages en,ar,ja \
  --appearances light,dark,tinted,standby --out "$work/matrix" >/dev/null 2>"$work/time.txt"
grep -E "Elapsed \(wall clock\)|Maximum resident set size|User time|System time" "$work/time.txt"
echo "pictures: $(find "$work/matrix" -name '*.png' | wc -l), bytes: $(du -sb "$work/matrix" | cut -f1)"

echo "== serve: POST /v1/preview, 3 devices × 4 appearances, as a zip"
"$program" serve --listen 127.0.0.1:0 --workers 1 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 300); do grep -q '"listening"' "$work/server.log" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o '"listening":"[^"]*"' "$work/server.log" | head -1 | cut -d'"' -f4)
[ -n "$url" ] || { echo "preview_matrix: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
query="devices=iphone-6.1,iphone-6.7,iphone-se&appearances=light,dark,tinted,standby&now=2026-12-15T09:41:00"
curl -s -o "$work/preview.zip" -w "status %{http_code}, %{time_total} s, %{size_download} bytes\n" \
  -X POST "$url/v1/preview?$query"
echo "server RSS after it: $(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status") kB"
