#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds the dev preset and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh dev
ctest --preset dev "$@"
