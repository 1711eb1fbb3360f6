#!/usr/bin/env bash
# Writes cmake/startup-order.txt, the order in which the release link lays out the programs' functions
# (lld's --symbol-ordering-file): the functions that typical cold requests run, found with callgrind, the
# lightest requests' first. Packed together, a small render's code pages hold half the memory they did where
# the archives put them (4.4 -> 2.3 MB), and peak RSS counts every page of the program's file a request
# touches.
# A function missing from the list (new code) is laid out after the listed ones and costs a few pages at most;
# run this again after large changes.
#   bench/startup_order.sh [BUILD_DIR]      (default build/release; needs valgrind)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build/release}" && pwd)
for tool in widget-host-timeline widget-host-draw push-media-service app-defaults; do
  [ -x "$build_dir/$tool" ] || { echo "startup_order: $build_dir/$tool not built" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "startup_order: valgrind is not installed" >&2; exit 1; }

source "$here/loopback.sh"
cp "$here/../resources/demo/cover.png" "$work/www/cover.png"
store="$work/store.sqlite3"
"$build_dir/app-defaults" --store "$store" seed-demo >/dev/null
echo '{"book_id":"b","book_title":"Deep Work","did_hit_streak_today":true,"current_streak":12}' >"$work/att.json"
echo '{"progress":0.6}' >"$work/state.json"
cat >"$work/payload.apns" <<JSON
{"aps":{"alert":{"title":"New cover","body":"Look"},"mutable-content":1},"ab":{"att":{"url":"$base/cover.png","type":"png"}}}
JSON

device=(--now 2026-03-25T12:00 --time-zone Europe/Berlin --locale en_US --store "$store")
run() {  # GROUP NAME PROGRAM ARGS...: one request under callgrind, its profile named after the group
  local group=$1 name=$2
  shift 2
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$group-$name.cg" "$@" >/dev/null 2>&1
}
# The requests without drawing first: they are the most frequent and need the fewest pages.
for command in list timeline snapshot placeholder week; do run 1 "$command" "$build_dir/widget-host-timeline" "$command" "${device[@]}"; done
run 1 defaults-read "$build_dir/app-defaults" --store "$store" read current_streak
run 1 defaults-list "$build_dir/app-defaults" --store "$store" list
run 1 deliver "$build_dir/push-media-service" deliver "$work/payload.apns" --attachments-dir "$work/attachments"
draw="$build_dir/widget-host-draw"
activity=(render FinishLessonActivityAttributes --state "$work/state.json" --attributes "$work/att.json")
run 2 small "$draw" render DayStreakWidget --family small "${device[@]}" --out "$work/small.png"
run 2 lock-screen "$draw" "${activity[@]}" "${device[@]}" --out "$work/a.png"
run 3 medium "$draw" render DayStreakWidget --family medium "${device[@]}" --out "$work/medium.png"
for presentation in expanded compact-leading compact-trailing minimal; do
  run 3 "$presentation" "$draw" "${activity[@]}" --presentation "$presentation" "${device[@]}" --out "$work/a.png"
done
run 3 svg "$draw" render DayStreakWidget --family small "${device[@]}" --out "$work/small.svg"
run 3 preview "$draw" preview "${device[@]}" --out "$work/gallery"

python3 "$here/startup_order.py" "$work"/*.cg >"$here/../cmake/startup-order.txt"
echo "startup_order: $(wc -l <"$here/../cmake/startup-order.txt") functions in cmake/startup-order.txt"
