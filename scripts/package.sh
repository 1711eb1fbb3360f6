#!/usr/bin/env bash
# Builds the Debian package, build/package/widget-host_<version>_<arch>.deb, from the `package` preset:
# Release, linked with Debian's shared libraries, so ICU's 31 MB of data is the one copy libicu72 puts on
# disk (the release preset links ICU statically, its data in each program), and dpkg-shlibdeps names the
# packages the programs need. Prints the package's size and its installed size.
#   scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package
echo "== building the package preset (scripts/build.sh package; log: $build.log)" >&2
if ! scripts/build.sh package >"$build.log" 2>&1; then
  grep -A20 -m3 'FAILED\|error' "$build.log" >&2 || tail -40 "$build.log" >&2
  echo "package: the build failed (whole log: $build.log)" >&2
  exit 1
fi
# Manual pages from each program's --help and --version (cmake/CompanionPackaging.cmake installs them).
rm -rf "$build/man" && mkdir -p "$build/man"
for program in widget-host:"render, lay out and serve the streak widget and the lesson Live Activity" \
  push-media-service:"download and attach a remote notification's media" \
  app-defaults:"write and read the app group's shared defaults"; do
  name=${program%%:*}
  help2man --no-info --no-discard-stderr --name "${program#*:}" "$build/$name" | gzip -9n >"$build/man/$name.1.gz"
done
rm -f "$build"/widget-host_*.deb
echo "== cpack -G DEB" >&2
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/widget-host_*.deb)
installed_kb=$(dpkg-deb -f "$deb" Installed-Size)
echo "$deb: $(stat -c %s "$deb") bytes, installed size $installed_kb KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
