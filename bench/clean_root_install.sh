#!/usr/bin/env bash
# The package on a machine that never saw the build: mmdebstrap makes a fresh Debian 12 root (apt only) from
# the archive this machine installs from (its /etc/apt/sources.list*), `apt install ./widget-host_*.deb`
# runs inside it, then the quick start's main job (seed the demo store, the timeline, both widgets drawn) and
# `serve` (a POST render, /metrics) run from the installed programs. Prints the package's size, its installed
# size, the time apt took and the answers.
#   bench/clean_root_install.sh [DEB]     (default: the newest build/package/widget-host_*.deb)
# Needs root and mmdebstrap (apt-get install mmdebstrap); takes a few minutes, most of them apt's downloads.
# Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls -t build/package/widget-host_*.deb 2>/dev/null | head -1)}
[ -f "$deb" ] || { echo "clean_root_install: no package (scripts/package.sh)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "clean_root_install: needs mmdebstrap (apt-get install mmdebstrap)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "clean_root_install: run as root (chroot)" >&2; exit 1; }

# The machine's own Debian 12 entries, in whichever of apt's two formats they are written.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] && grep -q bookworm "$file" && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || { echo "clean_root_install: no Debian 12 entry in /etc/apt/sources.list*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/"
cat >"$work/inside.sh" <<'INSIDE'
set -eu
cd /tmp/package
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8
apt-get update -qq
start=$(date +%s.%N)
apt-get install -y -qq ./*.deb >apt.log 2>&1 || { cat apt.log; exit 1; }
end=$(date +%s.%N)
echo "apt install: $(echo "$end - $start" | awk '{print $1 - $3}') s ($(grep -c '^Setting up' apt.log) packages set up)"
echo "installed size of widget-host: $(dpkg-query -W -f='${Installed-Size}' widget-host) KiB"
echo "programs: $(command -v widget-host app-defaults push-media-service | tr '\n' ' ')"
widget-host --version
store=/tmp/demo/store.sqlite3
mkdir -p /tmp/demo
app-defaults --store "$store" seed-demo
echo "== timeline"
widget-host timeline --store "$store" --time-zone Europe/Berlin --locale en_US
for family in small medium; do
  widget-host render DayStreakWidget --family "$family" --store "$store" --time-zone Europe/Berlin \
    --locale en_US --out "/tmp/demo/widget-$family.png"
  echo "== drew the $family widget: $(stat -c %s "/tmp/demo/widget-$family.png") bytes"
done
echo "== serve"
widget-host serve --listen 127.0.0.1:18080 --workers 2 >/tmp/demo/serve.log 2>&1 &
serve=$!
ask() {  # method path [body]: the answer's status line and its body's size, over bash's /dev/tcp
  exec 3<>/dev/tcp/127.0.0.1/18080
  printf '%s %s HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' \
    "$1" "$2" "${#3}" "$3" >&3
  cat <&3 >/tmp/demo/answer
  exec 3<&-
}
for _ in $(seq 100); do (ask GET /healthz "" 2>/dev/null) && grep -qs '^ok' /tmp/demo/answer && break; sleep 0.1; done
ask POST '/v1/widgets/DayStreakWidget/render?family=small&format=png&now=2026-12-16T09:00:00Z' '{"current_streak": 12}'
echo "POST render: $(head -1 /tmp/demo/answer | tr -d '\r'), $(wc -c </tmp/demo/answer) bytes with headers"
ask GET /metrics ""
grep -E '^widget_host_(build_info|workers)|^process_resident_memory_bytes' /tmp/demo/answer || true
kill -TERM "$serve"; wait "$serve" || true
head -3 /tmp/demo/serve.log
INSIDE

echo "== $deb: $(stat -c %s "$deb") bytes; making a Debian 12 root from ${sources[*]}"
start=$(date +%s)
mmdebstrap --mode=root --variant=apt --quiet bookworm "$work/root" "${sources[@]}" \
  --customize-hook="mkdir -p \"\$1/tmp/package\"" \
  --customize-hook="copy-in $work/$(basename "$deb") $work/inside.sh /tmp/package" \
  --customize-hook='chroot "$1" bash /tmp/package/inside.sh'
echo "== done in $(($(date +%s) - start)) s"
