#!/usr/bin/env bash
# Configures (once) and builds one preset: scripts/build.sh [dev|asan|release] [TARGET ...]
# With targets, builds only those (and what they need); without, everything: programs, tests, benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
shift || true
"$(dirname "$0")/install-deps.sh"
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset" $("$(dirname "$0")/compiler-cache.sh") >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
