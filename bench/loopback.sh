# Sourced by the benchmark scripts: a work folder removed at exit, and a static file server (file_server.py)
# serving "$work/www", which holds a 50 MiB MPEG-4 movie (the largest the platform accepts: an ftyp box, then
# zeros). Sets `work` and `base` (http://127.0.0.1:PORT).
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www"
{ printf '\x00\x00\x00\x18ftypisom\x00\x00\x02\x00isommp41'; head -c $((50 * 1024 * 1024 - 24)) /dev/zero; } \
  >"$work/www/movie.mp4"

"$(dirname "${BASH_SOURCE[0]}")/file_server.py" "$work/www" >"$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(head -1 "$work/port")"
