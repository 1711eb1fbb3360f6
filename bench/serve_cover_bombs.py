#!/usr/bin/env python3
"""What hostile covers cost `widget-host serve`, on loopback (not part of the test suite):
  1. CPU seconds per request naming a fresh decompression bomb (a 1x1 PNG whose 2 MB of image data inflate to
     2 GB; a 1x1 PNG behind 250 compressed text chunks of 8 MB of zeros each), read from the service's
     /proc/PID/stat around a bounded number of requests;
  2. a bystander's render time (median and p99) alone, while two clients send fresh bomb URLs, and while two
     clients send fresh URLs on a host that accepts and never answers.
  bench/serve_cover_bombs.py [BUILD_DIR]      (default build/release)
"""
import http.server
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time
import urllib.request
import zlib

build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/release"
program = os.path.join(build_dir, "widget-host")
if not os.access(program, os.X_OK):
    sys.exit(f"serve_cover_bombs: {program} not built")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def zeros_stream(prefix, megabytes):
    # A megabyte of zeros deflated once after a full flush, its bytes repeated: 2 GB in a second.
    z = zlib.compressobj(9)
    head = z.compress(prefix) + z.flush(zlib.Z_FULL_FLUSH)
    block = z.compress(b"\0" * (1 << 20)) + z.flush(zlib.Z_FULL_FLUSH)
    return head + block * megabytes + z.flush(zlib.Z_FINISH)


def png(image_data, before=b""):
    header = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    data = b"".join(chunk(b"IDAT", image_data[i:i + 65536]) for i in range(0, len(image_data), 65536))
    return header + before + data + chunk(b"IEND", b"")


bombs = {
    "/idat-bomb.png": png(zeros_stream(b"\0\x80", 2000)),
    "/text-bomb.png": png(zlib.compress(b"\0\x80"),
                          chunk(b"zTXt", b"Comment\0\0" + zeros_stream(b"", 8)) * 250),
}


class Covers(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = bombs.get(self.path.split("?")[0])
        if body is None:
            self.send_response(404)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


covers = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Covers)
threading.Thread(target=covers.serve_forever, daemon=True).start()
# A host that accepts connections and never answers (the kernel completes the handshake from the backlog).
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(1024)

server = subprocess.Popen([program, "serve", "--listen", "127.0.0.1:0", "--workers", "2", "--allow-cover-host",
                           "127.0.0.1"], stderr=subprocess.PIPE, text=True)
try:
    listening = json.loads(server.stderr.readline())["listening"]
    threading.Thread(target=lambda: [None for _ in server.stderr], daemon=True).start()
    render = listening + "/v1/activities/FinishLessonActivityAttributes/render?format=layout"

    def body(cover):
        attributes = {"book_id": "b", "book_title": "T", "did_hit_streak_today": True, "current_streak": 1}
        if cover:
            attributes["book_image_url_string"] = cover
        return json.dumps({"attributes": attributes, "state": {"progress": 0.5}}).encode()

    def post(cover):
        request = urllib.request.Request(render, data=body(cover), headers={"Content-Type": "application/json"})
        started = time.perf_counter()
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                reply.read()
        except urllib.error.HTTPError as error:
            error.read()
        return time.perf_counter() - started

    def cpu_seconds():
        with open(f"/proc/{server.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    counter = iter(range(10**9))
    cover_base = f"http://127.0.0.1:{covers.server_address[1]}"
    silent_base = f"http://127.0.0.1:{silent.getsockname()[1]}"
    for path in bombs:
        before = cpu_seconds()
        count = 20
        for _ in range(count):
            post(f"{cover_base}{path}?n={next(counter)}")
        print(f"{path}: {(cpu_seconds() - before) / count * 1000:.1f} ms of CPU per request")

    def bystander(seconds, label, attack=None):
        stop = threading.Event()
        attackers = []
        if attack:
            for _ in range(2):
                def loop():
                    for _ in range(400):  # bounded
                        if stop.is_set():
                            return
                        post(attack(next(counter)))
                attackers.append(threading.Thread(target=loop, daemon=True))
                attackers[-1].start()
            time.sleep(0.2)
        times = []
        deadline = time.perf_counter() + seconds
        while time.perf_counter() < deadline:
            times.append(post(""))
        stop.set()
        times.sort()
        p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
        print(f"bystander {label}: median {statistics.median(times) * 1000:.1f} ms, p99 {p99 * 1000:.1f} ms "
              f"({len(times)} requests)")

    bystander(3, "alone")
    bystander(5, "with two clients on fresh IDAT bombs", lambda n: f"{cover_base}/idat-bomb.png?n={n}")
    bystander(5, "with two clients on fresh text bombs", lambda n: f"{cover_base}/text-bomb.png?n={n}")
    bystander(8, "with two clients on a silent host", lambda n: f"{silent_base}/cover.png?n={n}")
finally:
    server.terminate()
    server.wait()
