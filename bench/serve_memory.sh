#!/usr/bin/env bash
# Resident memory of `widget-host serve` at its default worker count (one per CPU it may use), started on 2
# CPUs and on every CPU of the machine (taskset), after mixed POST traffic (every route and format of
# bench/serve_mixed.lua) in every language the bundle ships. Each worker keeps its own fonts, text layouts and
# fallback chain, so the memory grows with the workers: this is the figure the README's MemoryMax= rests on.
#   bench/serve_memory.sh [BUILD_DIR] [REQUESTS] [CPUS...]   (default build/release, 6000 requests a run,
#                                                            2 CPUs and all of them)
# Needs wrk (apt-get install wrk). Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/release}
requests=${2:-6000}
shift 2 || shift $#
program="$build_dir/widget-host"
[ -x "$program" ] || { echo "serve_memory: $program not built" >&2; exit 1; }
command -v wrk >/dev/null || { echo "serve_memory: needs wrk (apt-get install wrk)" >&2; exit 1; }
languages=$(python3 -c '
import json
catalogue = json.load(open("resources/Localizable.xcstrings"))
found = {catalogue["sourceLanguage"]}
for entry in catalogue["strings"].values(): found |= set(entry.get("localizations", {}))
print(",".join(sorted(found)))')
all_cpus=$(nproc --all)
server_pid=
log=$(mktemp)
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -f "$log"' EXIT
echo "languages: $languages"
[ $# -gt 0 ] || set -- 2 "$all_cpus"
for cpus in "$@"; do
  taskset -c "0-$((cpus - 1))" "$program" serve --listen 127.0.0.1:0 2>"$log" &
  server_pid=$!
  # The service names the address it listens on in its first line.
  base=
  for _ in $(seq 100); do
    base=$(grep -o '"listening":"[^"]*"' "$log" | head -1 | cut -d'"' -f4) && [ -n "$base" ] && break
    sleep 0.1
  done
  [ -n "$base" ] || { echo "serve_memory: the service did not start:" >&2; cat "$log" >&2; exit 1; }
  workers=$(grep -o '"workers":[0-9]*' "$log" | cut -d: -f2)
  start_kb=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
  # Twice as many connections as workers, so that every worker draws every language. wrk waits out its whole
  # -d even when every thread has stopped at its share: it is stopped once the access log holds the answers.
  target=$(($(wc -l <"$log") + requests))
  REQUESTS=$requests THREADS=2 LANGUAGES=$languages \
    wrk -t2 -c$((2 * workers)) -d1800s -s bench/serve_mixed.lua "$base" >/dev/null 2>&1 &
  wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null && [ "$(wc -l <"$log")" -lt "$target" ]; do sleep 0.2; done
  kill "$wrk_pid" 2>/dev/null || true
  wait "$wrk_pid" 2>/dev/null || true
  end_kb=$(awk '/VmRSS/ {print $2}' "/proc/$server_pid/status")
  # Anonymous memory is the workers' own; file pages (the font files each worker maps) are counted once per
  # mapping in RSS but once in the page cache a cgroup's MemoryMax= charges.
  anon_kb=$(awk '/RssAnon/ {print $2}' "/proc/$server_pid/status")
  file_kb=$(awk '/RssFile/ {print $2}' "/proc/$server_pid/status")
  echo "$cpus CPUs: $workers workers, RSS $((start_kb / 1024)) MB at start, $((end_kb / 1024)) MB after $requests" \
    "mixed requests ($((anon_kb / 1024)) MB anonymous, $((file_kb / 1024)) MB of mapped files):" \
    "$(((end_kb - start_kb) / 1024 / workers)) MB a worker above the start"
  kill -TERM "$server_pid"; wait "$server_pid" || true
  server_pid=
done
