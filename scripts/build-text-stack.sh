#!/usr/bin/env bash
# Builds HarfBuzz, Pango and libdatrie (libthai's dictionary reader) as static archives into PREFIX, from the
# very sources Debian 12 builds its libraries from (same versions, same Debian patches), for the release preset:
#   scripts/build-text-stack.sh PREFIX
# Debian ships no static Pango or HarfBuzz, and a shared Pango brings 22 shared libraries with it (GLib, GIO
# and what they need); loading and relocating them is a quarter of a cold render. With these two archives the
# drawing program links the whole text stack from static archives (Debian ships the rest) and maps the C
# library and liburiparser only. The sources come through `apt-get source` from the archive this machine installs
# from (scripts/enable-deb-src.sh adds the source entries once, as root, when they are missing); apt checks them
# against the archive's signed index, and each file is checked again against the SHA-256 below before anything is
# unpacked. Our own patches (scripts/text-stack-patches/, each one explained at its top) go on after Debian's:
# they change how fast Pango works, never what it lays out, since the dev preset runs Debian's shared Pango.
# Idempotent: a PREFIX finished by this very script and these patches (its stamp is their hash) is left as it is.
# PREFIX is the build's own folder: its include/ and lib/ are replaced.
set -Eeuo pipefail

for tool in apt-get sha256sum dpkg-source patch meson ninja python3; do
  command -v "$tool" >/dev/null || { echo "build-text-stack: needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
stamp="$prefix/.text-stack"
here=$(cd "$(dirname "$0")" && pwd)
patches=("$here"/text-stack-patches/*.patch)
script_hash=$(cat "$0" "${patches[@]}" | sha256sum)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_hash" ]; then exit 0; fi

# A finished build is also kept in the user's cache, named by the script's hash, so that a fresh clone on the
# same machine (CI's) unpacks it in a second instead of building it again for minutes. The pkg-config files
# name the prefix they were built for, and are pointed at this one when unpacked.
cache_dir="${XDG_CACHE_HOME:-$HOME/.cache}/widget-host"
cached="$cache_dir/text-stack-${script_hash%% *}.tar"
if [ -f "$cached" ] && rm -rf "$prefix/include" "$prefix/lib" && tar -xf "$cached" -C "$prefix" 2>/dev/null; then
  built_for=$(cat "$prefix/.built-for")
  sed -i "s|$built_for|$prefix|g" "$prefix"/lib/pkgconfig/*.pc
  echo "$script_hash" >"$stamp"
  exit 0
fi

work="$prefix/src"
log="$prefix/build.log"
rm -rf "$work" "$prefix/include" "$prefix/lib" "$stamp" && mkdir -p "$work"
: >"$log"
trap 'echo "build-text-stack: failed; the end of $log:" >&2; tail -n 40 "$log" >&2' ERR
cd "$work"

# The versions Debian 12 ships. The archive lists only a suite's current version: after a stable update the
# fetch fails here, and the pins and hashes move together, on purpose.
sources=(harfbuzz=6.0.0+dfsg-3 pango1.0=1.50.12+ds-1 libdatrie=0.2.13-2)
if ! apt-get source --print-uris "${sources[@]}" >/dev/null 2>&1; then
  "$here/enable-deb-src.sh" >>"$log" 2>&1
fi
apt-get source --download-only "${sources[@]}" >>"$log" 2>&1
pinned() { # file sha256
  echo "$2  $1" | sha256sum --quiet -c - || { echo "build-text-stack: $1 does not match its pin" >&2; exit 1; }
}
pinned harfbuzz_6.0.0+dfsg-3.dsc a03b89402656feb6e9b1439f69b55f3cfbd7b1c70a71e18819f0396d1a6fd607
pinned harfbuzz_6.0.0+dfsg.orig.tar.xz 89266cb363e49b6aa999eda04ca25b0d234a69ad9304679631371f4697652368
pinned harfbuzz_6.0.0+dfsg-3.debian.tar.xz 0cabb3f1910d66d84967d65e4eaef9aa5b056e4d279ba46444d3f9c3e25a96ac
pinned pango1.0_1.50.12+ds-1.dsc 596e06d288dbdcafcf08fb43201055d6f86a9a66911c7aa28112da781353489b
pinned pango1.0_1.50.12+ds.orig.tar.xz ec19df0570cf87583ebff514968a958c25031a6f47eb39e8eb06530166ffb239
pinned pango1.0_1.50.12+ds-1.debian.tar.xz 40e68995280ba7ea475ef9049bd9beb224e4552987d124507abdc813d5e903d9
pinned libdatrie_0.2.13-2.dsc d359689deccfa654ab844d6e955fff5e826d9a5dc9a74408d1b6a095f78ab0e5
pinned libdatrie_0.2.13.orig.tar.xz 12231bb2be2581a7f0fb9904092d24b0ed2a271a16835071ed97bed65267f4be
pinned libdatrie_0.2.13-2.debian.tar.xz 3f341eb067c5365345e0a416a3c835a8e785c3220aca27c8fb2a01499d0214e9
# dpkg-source needs no keyring of its own: apt took each file's hash from the Sources index that the archive's
# signed Release file vouches for, and the pins above hold every byte.
dpkg-source --no-check -x harfbuzz_6.0.0+dfsg-3.dsc harfbuzz >>"$log" 2>&1
dpkg-source --no-check -x pango1.0_1.50.12+ds-1.dsc pango >>"$log" 2>&1
dpkg-source --no-check -x libdatrie_0.2.13-2.dsc datrie >>"$log" 2>&1
for change in "${patches[@]}"; do
  patch -d "$(basename "$change" | cut -d- -f1)" -p1 --batch <"$change" >>"$log" 2>&1
done

# Debian's optimisation and hardening flags without debug information, position-independent for the programs
# they go into; a section per function, so that the startup order can place them (CompanionStartupLayout).
unset CPPFLAGS LDFLAGS
export CFLAGS="-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2 -ffunction-sections"
export CXXFLAGS="$CFLAGS"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# Copies what a build made of the headers, archives and pkg-config files meson would install (meson's own
# install wants every target built, tests and tools included).
install_built() {
  meson introspect --installed "$1" | python3 -c '
import json, os, shutil, sys
for built, dest in json.load(sys.stdin).items():
    wanted = "/include/" in dest or dest.endswith((".a", ".pc"))
    if wanted and "subset" not in dest and os.path.exists(built):
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy2(built, dest)'
}
common=(--prefix "$prefix" --libdir lib --buildtype plain --wrap-mode nodownload --default-library static
  -Db_staticpic=true -Db_ndebug=if-release)

# Graphite is off (Debian turns it on): none of the fonts we draw with carries Graphite tables, and it would be
# one more library. Unicode data comes from HarfBuzz's own tables either way.
meson setup harfbuzz/build harfbuzz "${common[@]}" -Dglib=disabled -Dgobject=disabled -Dcairo=disabled \
  -Dchafa=disabled -Dicu=disabled -Dgraphite2=disabled -Dfreetype=enabled -Dtests=disabled \
  -Dintrospection=disabled -Ddocs=disabled -Dbenchmark=disabled >>"$log" 2>&1
ninja -C harfbuzz/build src/libharfbuzz.a >>"$log" 2>&1
install_built harfbuzz/build

# libdatrie before Pango: libthai (Debian's archive) finds it through its pkg-config file, here first, and the
# programs link this archive in place of Debian's. The library alone, without its tools and documents.
(cd datrie && ./configure --prefix="$prefix" --libdir="$prefix/lib" --disable-shared --enable-static --with-pic \
  --disable-doxygen-doc && make -C datrie install && make install-pkgconfigDATA) >>"$log" 2>&1
rm -f "$prefix/lib/libdatrie.la"

meson setup pango/build pango "${common[@]}" -Dintrospection=disabled -Dgtk_doc=false -Dinstall-tests=false \
  -Dfontconfig=enabled -Dfreetype=enabled -Dlibthai=enabled -Dcairo=disabled -Dxft=disabled \
  -Dsysprof=disabled >>"$log" 2>&1
ninja -C pango/build pango/libpango-1.0.a pango/libpangoft2-1.0.a >>"$log" 2>&1
install_built pango/build

rm -rf "$work"
echo "$prefix" >"$prefix/.built-for"
# Written aside and renamed, so that a build beside this one never unpacks half a file.
if mkdir -p "$cache_dir" 2>/dev/null; then
  tar -cf "$cached.$$" -C "$prefix" include lib .built-for && mv "$cached.$$" "$cached" || rm -f "$cached.$$"
fi
echo "$script_hash" >"$stamp"
