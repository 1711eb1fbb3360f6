#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) over the sources of the programs and libraries, with the
# compile commands of a built preset. Usage: scripts/check-tidy.sh [PRESET]   (default dev)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
command -v run-clang-tidy >/dev/null || { echo "check-tidy: run-clang-tidy not found (apt-get install clang-tidy)" >&2; exit 1; }
[ -f "build/$preset/compile_commands.json" ] || { echo "check-tidy: build the $preset preset first" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Tests, benchmarks and fuzz targets are left out: the checks guard the code that ships.
status=0
run-clang-tidy -quiet -p "build/$preset" -j "$(nproc)" \
  "$PWD/(platform|streak|streak_widget|theme|lesson_activity|push_service|render_service|widget_bundle|host_programs|tools)/.*\.cpp$" >"$log" 2>&1 ||
  status=$?
# Only the findings: run-clang-tidy also echoes each command and clang-tidy counts what it suppressed.
grep -v -E '^(clang-tidy|[0-9]+ warnings? (generated|treated as errors?)|Suppressed [0-9]+ warnings|Use -header-filter)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "check-tidy: clang-tidy found problems (above)" >&2
else
  echo "check-tidy: clean"
fi
exit "$status"
