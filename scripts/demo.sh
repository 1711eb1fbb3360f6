#!/usr/bin/env bash
# The main job on an embedded default: seeds a demo store inside the build folder and shows what the
# widget extension makes of it. Device flags after the script's name draw the pictures in another language:
#   scripts/demo.sh --languages ar --locale ar_EG
set -euo pipefail
device=("$@")
cd "$(dirname "$0")/.."
# The build takes minutes on a small machine: its progress shows on one line, and a failure prints the
# compiler's own lines (the whole log stays in build/demo-build.log).
mkdir -p build
log=build/demo-build.log
echo "== building widget-host and app-defaults (scripts/build.sh dev; log: $log)"
set +e
scripts/build.sh dev widget-host app-defaults 2>&1 | tee "$log" | while IFS= read -r line; do
  case $line in \[*/*\]*) printf '\r%s' "${line%% *}" ;; esac
done
status=${PIPESTATUS[0]}
set -e
echo
if [ "$status" -ne 0 ]; then
  echo "demo: the build failed (status $status):" >&2
  grep -A20 -m3 -E '^FAILED|error' "$log" >&2 || tail -40 "$log" >&2
  exit 1
fi
bin=build/dev
demo=$bin/demo
rm -rf "$demo" && mkdir -p "$demo"
store=$demo/store.sqlite3
"$bin/app-defaults" --store "$store" seed-demo
echo "== timeline of $store"
"$bin/widget-host" timeline --store "$store" "${device[@]}"
for family in small medium; do
  "$bin/widget-host" render DayStreakWidget --family "$family" --store "$store" --out "$demo/widget-$family.png" \
    "${device[@]}"
  echo "== drew the $family streak widget: $demo/widget-$family.png"
done
# The gallery: every presentation of both widgets, the Live Activity with the demo cover (a file URL).
sed "s#\"current_streak\"#\"book_image_url_string\": \"file://$PWD/resources/demo/cover.png\", \"current_streak\"#" \
  resources/demo/attributes.json > "$demo/attributes.json"
echo "== gallery"
"$bin/widget-host" preview --store "$store" --attributes "$demo/attributes.json" --state resources/demo/state.json \
  --out "$demo/gallery" "${device[@]}"
