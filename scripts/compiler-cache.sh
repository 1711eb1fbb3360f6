#!/usr/bin/env bash
# Prints the CMake options that put ccache in front of the compilers, or nothing where ccache is missing.
# Paths below the checkout are hashed relative to it, so a second clone of the same commit (CI's fresh one on
# a machine that built before) compiles from the cache instead of from scratch.
set -euo pipefail
command -v ccache >/dev/null || exit 0
root=$(cd "$(dirname "$0")/.." && pwd)
launcher="/usr/bin/env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=true;ccache"
echo "-DCMAKE_C_COMPILER_LAUNCHER=$launcher -DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"
