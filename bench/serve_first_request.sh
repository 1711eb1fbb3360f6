#!/usr/bin/env bash
# The render service's first request in each language against its later ones: one worker, the answer cache
# off, ten small-widget renders per locale in a row, each one's wall time from curl (not run by the suite).
#   bench/serve_first_request.sh [BUILD_DIR] [LOCALE ...]      (default build/release; en_US ar_EG ja_JP
#                                                               hi_IN th_TH ur_PK)
# On a shared machine the figures move with the neighbours' load: run it more than once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
shift || true
locales=("$@")
[ ${#locales[@]} -gt 0 ] || locales=(en_US ar_EG ja_JP hi_IN th_TH ur_PK)
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "serve_first_request: $program not built (scripts/build.sh release)" >&2; exit 1; }

work=$(mktemp -d)
"$program" serve --listen 127.0.0.1:0 --workers 1 --answer-cache-mb 0 2>"$work/log" &
server_pid=$!
trap 'kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 300); do grep -q '"listening"' "$work/log" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o '"listening":"[^"]*"' "$work/log" | head -1 | cut -d'"' -f4)
[ -n "$url" ] || { echo "serve_first_request: the service did not start" >&2; cat "$work/log" >&2; exit 1; }

printf '%-8s %9s %9s %9s %7s\n' locale first_ms median_ms tenth_ms ratio
for locale in "${locales[@]}"; do
  times=()
  for streak in $(seq 4 13); do
    times+=("$(curl -s -o /dev/null -w '%{time_total}' -X POST -H 'Content-Type: application/json' \
      --data "{\"current_streak\": $streak}" \
      "$url/v1/widgets/DayStreakWidget/render?family=small&format=png&locale=$locale&languages=${locale%%_*}&now=2026-12-15T09:41:00Z&time-zone=UTC")")
  done
  python3 - "$locale" "${times[@]}" <<'PY'
import statistics, sys
locale, times = sys.argv[1], [float(t) * 1000 for t in sys.argv[2:]]
rest = statistics.median(times[1:])
print(f"{locale:<8} {times[0]:9.2f} {rest:9.2f} {times[-1]:9.2f} {times[0] / rest:6.2f}x")
PY
done
