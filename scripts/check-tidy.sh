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
# The checks guard the code that ships: the libraries and programs the top-level CMakeLists.txt adds, their
# sources and their headers alike, read from that file so that a new library is checked from its first
# commit. Tests, benchmarks and fuzz targets are left out.
folders=$(sed -n 's/^add_subdirectory(\([a-z_/]*\))$/\1/p' CMakeLists.txt | paste -sd'|')
[ -n "$folders" ] || { echo "check-tidy: no libraries found in CMakeLists.txt" >&2; exit 1; }
status=0
run-clang-tidy -quiet -p "build/$preset" -j "$(nproc)" -header-filter="/($folders)/[a-z_0-9]+\.h$" \
  "^$PWD/($folders)/[a-z_0-9]+\.cpp$" >"$log" 2>&1 ||
  status=$?
# Only the findings: run-clang-tidy also echoes each command and clang-tidy counts what it suppressed.
grep -v -E '^(clang-tidy|[0-9]+ warnings? (generated|treated as errors?)|Suppressed [0-9]+ warnings|Use -header-filter)' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "check-tidy: clang-tidy found problems (above)" >&2
else
  echo "check-tidy: clean"
fi
exit "$status"
