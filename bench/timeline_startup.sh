#!/usr/bin/env bash
# Start-up cost of `widget-host timeline`, `week` and `render` (the medium widget's day strip) with a store of
# a year of days: callgrind's instruction count (stable on a shared machine) and the peak RSS of
# /usr/bin/time -v, per time zone.
#   bench/timeline_startup.sh [BUILD_DIR] [ZONE...]      (default build/release, Europe/Berlin America/Nuuk)
set -euo pipefail

build_dir=${1:-build/release}
shift || true
zones=("$@")
[ ${#zones[@]} -gt 0 ] || zones=(Europe/Berlin America/Nuuk)
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "timeline_startup: $program not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "timeline_startup: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A year of completed days before 2025-07-15, every fifth one a freeze, written as the containing app does.
python3 - "$work/store.sqlite3" <<'PY'
import json, sqlite3, sys
days = [{"date": 774230400 - 86400 * i, "isStreakFreeze": i % 5 == 4} for i in range(365)]
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)")
db.execute("INSERT INTO defaults VALUES ('current_streak', 'integer', 365)")
db.execute("INSERT INTO defaults VALUES ('completed_streaks', 'data', ?)", (json.dumps(days).encode(),))
db.commit()
PY

printf '%-10s %-22s %16s %14s\n' command zone instructions peak_rss_kb
for zone in "${zones[@]}"; do
  for command in timeline week render; do
    args=("$command" --now 2025-07-15T12:00 --time-zone "$zone" --locale en_US --store "$work/store.sqlite3")
    [ "$command" = render ] && args+=(--family medium --out "$work/medium.png")
    # widget-host replaces itself with the program that answers (timeline or draw): both images are counted.
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/callgrind.%p.%n" "$program" \
      "${args[@]}" >/dev/null 2>"$work/callgrind.txt"
    instructions=$(awk '/Collected :/ { sum += $4 } END { print sum }' "$work/callgrind.txt")
    /usr/bin/time -v "$program" "${args[@]}" >/dev/null 2>"$work/time.txt"
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    printf '%-10s %-22s %16s %14s\n' "$command" "$zone" "$instructions" "$rss"
  done
done
