#!/usr/bin/env bash
# Renders the bundle's images from their SVG sources into resources/Assets/<name>@<k>x.png.
# Only needed after editing a source: the PNGs are committed. Needs rsvg-convert (Debian: librsvg2-bin).
# Usage: scripts/render-assets.sh [name ...]   (default: every resources/Assets/src/*.svg)
set -euo pipefail

# Each source is drawn on a 64-point canvas; the largest use (36 points at 3x = 108 px) stays below @3x's 192 px.
base_points=64
root="$(cd "$(dirname "$0")/.." && pwd)"
assets="$root/resources/Assets"

command -v rsvg-convert >/dev/null || { echo "render-assets: rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }

if [ $# -eq 0 ]; then
  set -- $(cd "$assets/src" && ls *.svg | sed 's/\.svg$//')
fi
for name in "$@"; do
  source="$assets/src/$name.svg"
  [ -f "$source" ] || { echo "render-assets: no source $source" >&2; exit 1; }
  for scale in 1 2 3; do
    size=$((base_points * scale))
    rsvg-convert --width "$size" --height "$size" --format png "$source" --output "$assets/$name@${scale}x.png"
  done
  echo "render-assets: $name @1x @2x @3x"
done
