#!/usr/bin/env bash
# The main job on an embedded default: seeds a demo store inside the build folder and shows what the
# widget extension makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh dev >/dev/null
bin=build/dev
demo=$bin/demo
rm -rf "$demo" && mkdir -p "$demo"
store=$demo/store.sqlite3
"$bin/app-defaults" --store "$store" seed-demo
echo "== timeline of $store"
"$bin/widget-host" timeline --store "$store"
for family in small medium; do
  "$bin/widget-host" render DayStreakWidget --family "$family" --store "$store" --out "$demo/widget-$family.png"
  echo "== drew the $family streak widget: $demo/widget-$family.png"
done
