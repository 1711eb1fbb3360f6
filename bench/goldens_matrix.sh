#!/usr/bin/env bash
# `widget-host goldens verify` over a 200-case matrix (2 widget families and the lock screen on 4 devices, 4
# Dynamic Island presentations on the 2 devices that have one; x 2 locales x 5 instants) beside drawing the same 200 pictures one `widget-host render` process each: wall time and peak RSS
# (/usr/bin/time). The matrix runs on one worker and on every core.
#   bench/goldens_matrix.sh [BUILD_DIR]      (default build/release)
set -euo pipefail

build_dir=${1:-build/release}
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "goldens_matrix: $program not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

attributes='{"book_id":"b1","book_title":"The Quiet Art of Small Habits","did_hit_streak_today":true,"current_streak":12}'
state='{"progress":0.6}'
echo "$attributes" >"$work/attributes.json"
echo "$state" >"$work/state.json"
devices=(iphone-6.1 iphone-6.7 iphone-11 iphone-se)
island_devices=(iphone-6.1 iphone-6.7)
island_presentations=(expanded compact-leading compact-trailing minimal)
locales=(en_US de_DE)
instants=(2026-12-14T08:00:00Z 2026-12-15T12:00:00Z 2026-12-16T18:00:00Z 2026-12-17T23:30:00Z 2026-12-19T06:00:00Z)
json_list() { printf '"%s",' "$@" | sed 's/,$//'; }
cat >"$work/cases.json" <<JSON
{"axes": {"devices": [$(json_list "${devices[@]}")], "locales": [$(json_list "${locales[@]}")],
          "timeZones": ["Europe/Berlin"], "instants": [$(json_list "${instants[@]}")]},
 "presentations": [
  {"kind": "DayStreakWidget", "family": "small", "store": {"current_streak": 12}},
  {"kind": "DayStreakWidget", "family": "medium", "store": {"current_streak": 12}},
  {"kind": "FinishLessonActivityAttributes", "presentation": "lock-screen", "attributes": $attributes, "state": $state}
$(for presentation in "${island_presentations[@]}"; do
    printf ',\n  {"kind": "FinishLessonActivityAttributes", "presentation": "%s", "attributes": %s, "state": %s,
   "axes": {"devices": [%s]}}' "$presentation" "$attributes" "$state" "$(json_list "${island_devices[@]}")"
  done)]}
JSON

measure() {  # LABEL COMMAND...: wall seconds and peak RSS of one command
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
  end=$(date +%s.%N)
  printf '%-34s %8.2f s %10s KB peak RSS\n' "$label" "$(echo "$end - $start" | bc)" "$(cat "$work/rss")"
}

"$program" goldens record --cases "$work/cases.json" --goldens "$work/goldens"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
label="goldens verify, 200 cases, 1 worker" measure "$program" goldens verify --cases "$work/cases.json" \
  --goldens "$work/goldens" --workers 1
label="goldens verify, 200 cases, $(nproc) workers" measure "$program" goldens verify --cases "$work/cases.json" \
  --goldens "$work/goldens"

# The same pictures, one process each; the peak is the largest single process's.
peak=0
start=$(date +%s.%N)
for device in "${devices[@]}"; do
  for locale in "${locales[@]}"; do
    for instant in "${instants[@]}"; do
      common=(--device "$device" --locale "$locale" --time-zone Europe/Berlin --now "$instant")
      for family in small medium; do
        /usr/bin/time -f '%M' -o "$work/rss" "$program" render DayStreakWidget --family "$family" "${common[@]}" \
          --out "$work/one.png"
        peak=$(( $(cat "$work/rss") > peak ? $(cat "$work/rss") : peak ))
      done
      presentations=(lock-screen)
      [[ " ${island_devices[*]} " == *" $device "* ]] && presentations+=("${island_presentations[@]}")
      for presentation in "${presentations[@]}"; do
        /usr/bin/time -f '%M' -o "$work/rss" "$program" render FinishLessonActivityAttributes \
          --presentation "$presentation" --attributes "$work/attributes.json" --state "$work/state.json" \
          "${common[@]}" --out "$work/one.png"
        peak=$(( $(cat "$work/rss") > peak ? $(cat "$work/rss") : peak ))
      done
    done
  done
done
end=$(date +%s.%N)
printf '%-34s %8.2f s %10s KB peak RSS (largest process)\n' "render, 200 processes" "$(echo "$end - $start" | bc)" "$peak"
