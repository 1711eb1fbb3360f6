#!/usr/bin/env bash
# Wall time and peak RSS of push-media-service delivering a 50 MB movie from a loopback server, beside
# `curl -o` fetching the same file in the same run. The platform gives a notification service about 24 MB.
#   bench/push_media_memory.sh [BUILD_DIR] [RUNS]      (default build/dev, 3 runs)
set -euo pipefail

build_dir=${1:-build/dev}
runs=${2:-3}
program="$build_dir/push-media-service"
[ -x "$program" ] || { echo "push_media_memory: $program not built" >&2; exit 1; }

source "$(dirname "$0")/loopback.sh"
url="$base/movie.mp4"

cat >"$work/payload.apns" <<JSON
{"aps":{"alert":{"title":"New clip","body":"Watch it"},"mutable-content":1},"ab":{"att":{"url":"$url","type":"mp4"}}}
JSON

# Prints "wall_seconds peak_rss_kb" from a /usr/bin/time -v report.
measure() {
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.3f %d\n", wall, rss }' "$1"
}

printf '%-24s %4s %10s %14s\n' tool run wall_s peak_rss_kb
# The service with TMPDIR on the store's file system, and on another one (a tmpfs /tmp, a home on disk).
tmpdirs=("$work")
[ -d /dev/shm ] && tmpdirs+=(/dev/shm)
for run in $(seq "$runs"); do
  for tmpdir in "${tmpdirs[@]}"; do
    rm -rf "$work/store"
    TMPDIR=$tmpdir /usr/bin/time -v "$program" deliver "$work/payload.apns" --attachments-dir "$work/store" \
      >"$work/out.json" 2>"$work/time.txt"
    grep -q '"public.mpeg-4"' "$work/out.json" || { echo "push_media_memory: movie not attached" >&2; exit 1; }
    label=push-media-service
    [ "$tmpdir" = "$work" ] || label="push, TMPDIR=$tmpdir"
    printf '%-24s %4s %10s %14s\n' "$label" "$run" $(measure "$work/time.txt")
  done

  rm -f "$work/curl.mp4"

  /usr/bin/time -v curl -s -o "$work/curl.mp4" "$url" 2>"$work/time.txt"
  [ "$(stat -c %s "$work/curl.mp4")" -eq $((50 * 1024 * 1024)) ] || { echo "push_media_memory: curl short" >&2; exit 1; }
  printf '%-24s %4s %10s %14s\n' "curl -o" "$run" $(measure "$work/time.txt")
done
