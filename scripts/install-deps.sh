#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests, the fuzzers and the benchmarks need.
# Quiet when everything is already there; needs root (apt-get) only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format clang-tidy
  clang libclang-rt-dev lld-16 python3-clang-14
  libicu-dev tzdata libsqlite3-dev nlohmann-json3-dev libsimdjson-dev libcli11-dev
  libcairo2-dev libpango1.0-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev
  libcurl4-openssl-dev liburiparser-dev libmicrohttpd-dev libssl-dev libzip-dev libnghttp2-dev nghttp2-client uuid-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-roboto-slab
  fontconfig fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji fonts-dejavu-core
  python3 openssl time curl librsvg2-bin ccache
  meson dpkg-dev libxml2-dev
  help2man
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
