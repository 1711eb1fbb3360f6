#!/usr/bin/env bash
# Builds simdjson and uriparser as static archives into PREFIX, from the very sources Debian 12 builds its
# shared libraries from (same versions, same Debian patches), for the release preset:
#   scripts/build-parsers.sh PREFIX
# Debian ships both shared only. Shared, they were the drawing program's last shared libraries beside the C
# library's own, and simdjson brought the shared C++ runtime and libgcc_s with it, in a program that links
# its own copy of the C++ runtime statically: four objects mapped and relocated before `main` of every cold
# render (measured on a program that prints one line: 0.55 ms and 65 page faults more). The sources come
# through `apt-get source` as scripts/build-text-stack.sh fetches its own, each file checked against the
# SHA-256 below before anything is unpacked. Idempotent: a PREFIX finished by this very script (its stamp is
# the script's hash) is left as it is. PREFIX is the build's own folder: its include/ and lib/ are replaced.
set -Eeuo pipefail

for tool in apt-get sha256sum dpkg-source cmake c++ ar; do
  command -v "$tool" >/dev/null || { echo "build-parsers: needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
stamp="$prefix/.parsers"
script_hash=$(sha256sum <"$0")
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_hash" ]; then exit 0; fi

here=$(cd "$(dirname "$0")" && pwd)
work="$prefix/src"
log="$prefix/build.log"
rm -rf "$work" "$prefix/include" "$prefix/lib" "$stamp" && mkdir -p "$work" "$prefix/include" "$prefix/lib"
: >"$log"
trap 'echo "build-parsers: failed; the end of $log:" >&2; tail -n 40 "$log" >&2' ERR
cd "$work"

# The versions Debian 12 ships; after a stable update the fetch fails here, and pins and hashes move together.
sources=(simdjson=3.0.1-1 uriparser=0.9.7+dfsg-2)
if ! apt-get source --print-uris "${sources[@]}" >/dev/null 2>&1; then
  "$here/enable-deb-src.sh" >>"$log" 2>&1
fi
apt-get source --download-only "${sources[@]}" >>"$log" 2>&1
pinned() { # file sha256
  echo "$2  $1" | sha256sum --quiet -c - || { echo "build-parsers: $1 does not match its pin" >&2; exit 1; }
}
pinned simdjson_3.0.1-1.dsc 83aae46d3ab6729f8dffe0755e3e780f5052120bc9dadf012898b6c2fb9b574b
pinned simdjson_3.0.1.orig.tar.gz 156b1bc5eb0561b2bd166b46d191fd3d95a3e709cc63761477d3b7aec2b6e9ed
pinned simdjson_3.0.1-1.debian.tar.xz e80e602a3e37211e841017af3c4e2cfa0b2894ad2a259de97dfd047ce8e4b008
pinned uriparser_0.9.7+dfsg-2.dsc 7699d75051a1d97b3bb9f08c1c1ed0dc6dacb0d7060cf4af97f6c91200f61815
pinned uriparser_0.9.7+dfsg.orig.tar.xz f7e51d6be4d7830d377433bc740e450cf0e9fea316ada0403f8080a02bfb1e38
pinned uriparser_0.9.7+dfsg-2.debian.tar.xz d013e86dfc0626978894f2d4bc41e8fd4d3dde26ca2aab4739cf4b3755bf3373
dpkg-source --no-check -x simdjson_3.0.1-1.dsc simdjson >>"$log" 2>&1
dpkg-source --no-check -x uriparser_0.9.7+dfsg-2.dsc uriparser >>"$log" 2>&1

# Debian's optimisation and hardening flags without debug information, position-independent for the programs
# they go into; a section per function, as the text stack's (CompanionStartupLayout).
flags="-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -ffunction-sections -fPIC -DNDEBUG"

# simdjson: its single-file form, the one Debian's header (simdjson.h) is made of.
c++ -std=c++17 $flags -c simdjson/singleheader/simdjson.cpp -o simdjson.o >>"$log" 2>&1
ar rcs "$prefix/lib/libsimdjson.a" simdjson.o
cp simdjson/singleheader/simdjson.h "$prefix/include/"

# uriparser through its own CMake build, as Debian configures it (narrow and wide characters), without its
# tools, tests and documents.
cmake -S uriparser -B uriparser/build -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
  -DURIPARSER_BUILD_DOCS=OFF -DURIPARSER_BUILD_TESTS=OFF -DURIPARSER_BUILD_TOOLS=OFF >>"$log" 2>&1
cmake --build uriparser/build >>"$log" 2>&1
cmake --install uriparser/build >>"$log" 2>&1

rm -rf "$work"
echo "$script_hash" >"$stamp"
