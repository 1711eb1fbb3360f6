#!/usr/bin/env bash
# Cold runs of each program request beside its yardstick, paired and repeated: the median wall time and peak
# RSS of both sides and their ratio (bench/paired_runs.py). Build the release preset first.
#   bench/compare.sh [BUILD_DIR] [RUNS]      (default build/release, 21 runs)
# Yardsticks: rsvg-convert -z 3 of a hand-written SVG of the small widget (bench/fixtures/small_widget.svg)
# for every picture, `curl -o` to a fresh file for the 50 MB movie. Rows without one are read against the targets:
# timeline, snapshot, week and list under 20 ms and 12 MB; preview (seven PNGs) at most 24 MB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build/release}" && pwd)
runs=${2:-21}
for tool in "$build_dir/widget-host" "$build_dir/push-media-service" "$build_dir/app-defaults"; do
  [ -x "$tool" ] || { echo "compare: $tool not built (scripts/build.sh release)" >&2; exit 1; }
done
command -v rsvg-convert >/dev/null || { echo "compare: rsvg-convert missing (librsvg2-bin)" >&2; exit 1; }

# A loopback server for the http cover and the 50 MiB movie.
source "$here/loopback.sh"

# A file just written (by the linker, or by a copy) sits in the page cache in larger blocks than one read back
# from disk, and the kernel maps a whole block around each page a program touches: the same program measured
# 0.5-1 MB more peak RSS straight after it was written. Its pages are dropped from the cache first, so that it
# is read back as an installed program is.
sync
python3 - "$build_dir"/widget-host* "$build_dir/push-media-service" "$build_dir/app-defaults" <<'PY'
import os, sys
for path in sys.argv[1:]:
    fd = os.open(path, os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
PY
cp "$here/../resources/demo/cover.png" "$work/www/cover.png"

# The yardstick SVG with the two bundle pictures it shows beside it (rsvg reads images from its own folder only).
cp "$here/fixtures/small_widget.svg" "$work/"
cp "$here/../resources/Assets/NovaluLogoSmall@3x.png" "$here/../resources/Assets/streak_icon_gray@3x.png" "$work/"

# The bundle without its string catalogue: every text shows its key.
mkdir -p "$work/plain-bundle"
cp -r "$here/../resources/Assets" "$here/../resources/Fonts" "$work/plain-bundle/"

# A store holding a streak, the Live Activity's data, a notification with the movie.
store="$work/store.sqlite3"
"$build_dir/app-defaults" --store "$store" seed-demo >/dev/null
echo '{"book_id":"b","book_title":"Deep Work","did_hit_streak_today":true,"current_streak":12}' >"$work/att.json"
echo "{\"book_id\":\"b\",\"book_title\":\"Deep Work\",\"book_image_url_string\":\"$base/cover.png\",\
\"did_hit_streak_today\":true,\"current_streak\":12}" >"$work/att-http.json"
echo '{"progress":0.6}' >"$work/state.json"
cat >"$work/payload.apns" <<JSON
{"aps":{"alert":{"title":"New clip","body":"Watch it"},"mutable-content":1},"ab":{"att":{"url":"$base/movie.mp4","type":"mp4"}}}
JSON

host="$build_dir/widget-host"
device="--now 2026-03-25T12:00 --time-zone Europe/Berlin --locale en_US --store $store"
rsvg="rsvg-convert -z 3 $work/small_widget.svg -o $work/rsvg.png"
activity="$host render FinishLessonActivityAttributes --state $work/state.json $device"
# A first render fills the user's cache of the bundle's assets resampled to the sizes drawn, as the first
# render after an install does; the rows below measure the renders after it (one row without the cache).
$host render DayStreakWidget --family small $device --out "$work/small.png"
$activity --attributes "$work/att.json" --out "$work/a.png"
tab=$'\t'
{
  echo "render small${tab}$host render DayStreakWidget --family small $device --out $work/small.png${tab}rsvg-convert -z 3${tab}$rsvg"
  # Scripts the bundle's faces lack, drawn with the fallback chain (its configuration made at start).
  for locale in ar_EG ja_JP hi_IN th_TH ur_PK; do
    echo "render small, $locale${tab}$host render DayStreakWidget --family small ${device/en_US/$locale} --languages ${locale%_*} --out $work/small.png${tab}rsvg-convert -z 3${tab}$rsvg"
  done
  for command in timeline snapshot week list; do
    echo "$command${tab}$host $command $device"
  done
  echo "preview (7 PNGs)${tab}$host preview $device --out $work/gallery"
  # The string catalogue read and looked up, beside the same bundle without one; an Arabic localization (its
  # texts, digits and a mirrored layout) beside the English one.
  echo "render small, catalogue${tab}$host render DayStreakWidget --family small $device --out $work/small.png${tab}no catalogue${tab}$host render DayStreakWidget --family small $device --resources $work/plain-bundle --out $work/small.png"
  # The bundle's assets drawn from the user's cache of them resampled (the state after a first render), beside
  # a process without a cache folder, which decodes and resamples them as it draws.
  echo "render small, drawn-asset cache${tab}$host render DayStreakWidget --family small $device --out $work/small.png${tab}no cache folder${tab}env XDG_CACHE_HOME=/dev/null $host render DayStreakWidget --family small $device --out $work/small.png"
  echo "render small, ar right to left${tab}$host render DayStreakWidget --family small $device --languages ar --out $work/small.png${tab}en${tab}$host render DayStreakWidget --family small $device --out $work/small.png"
  echo "activity lock-screen, ar right to left${tab}$activity --attributes $work/att.json --languages ar --out $work/a.png${tab}en${tab}$activity --attributes $work/att.json --out $work/a.png"
  for presentation in lock-screen expanded compact-leading compact-trailing minimal; do
    echo "activity $presentation${tab}$activity --attributes $work/att.json --presentation $presentation --out $work/a.png${tab}rsvg-convert -z 3${tab}$rsvg"
  done
  echo "activity lock-screen, http cover${tab}$activity --attributes $work/att-http.json --out $work/a.png${tab}the same without a cover${tab}$activity --attributes $work/att.json --out $work/a.png"
  # Each delivery keeps its 50 MB attachment: the previous one is removed first (sh's own cost is tiny here),
  # and curl writes a fresh file too (overwriting one costs it the old file's truncation).
  push="rm -rf $work/attachments; exec $build_dir/push-media-service deliver $work/payload.apns --attachments-dir $work/attachments"
  curl="curl -o fresh file${tab}sh -c 'rm -f $work/curl.mp4; exec curl -s -o $work/curl.mp4 $base/movie.mp4'"
  echo "push-media-service deliver 50 MB${tab}sh -c '$push'${tab}$curl"
  # TMPDIR on another file system than the store (a tmpfs /tmp, a home on disk): the download must still
  # become the attachment without a copy.
  [ -d /dev/shm ] && echo "push-media-service deliver 50 MB, TMPDIR=/dev/shm${tab}env TMPDIR=/dev/shm sh -c '$push'${tab}$curl"
} | python3 "$here/paired_runs.py" "$runs"
