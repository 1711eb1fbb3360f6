#!/usr/bin/env python3
"""Resident memory of `widget-host serve` after hostile clients, on loopback (not part of the test suite):
  1. 20,000 requests naming new 3.9 KB time-zone ids, then 20,000 new POSIX rules and 5,000 new locale ids;
  2. 30 clients that ask for the largest transition allowed and never read it, then leave;
  3. 600 connections that trickle their headers one byte a second while a normal request is timed.
Prints the RSS after each step and the normal request's time.
  bench/serve_hostile.py [BUILD_DIR]      (default build/release)
"""
import json
import os
import socket
import subprocess
import sys
import time
import urllib.request

build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/release"
program = os.path.join(build_dir, "widget-host")
if not os.access(program, os.X_OK):
    sys.exit(f"serve_hostile: {program} not built")

server = subprocess.Popen([program, "serve", "--listen", "127.0.0.1:0", "--workers", "2", "--read-timeout", "10",
                           "--max-connections-per-client", "0"], stderr=subprocess.PIPE, text=True)
try:
    listening = json.loads(server.stderr.readline())["listening"]
    host, port = listening.removeprefix("http://").split(":")
    port = int(port)

    def rss_kb():
        with open(f"/proc/{server.pid}/status") as status:
            return int(next(line for line in status if line.startswith("VmRSS")).split()[1])

    def drain_log():
        # The access log must not fill the pipe: read it on a thread.
        for _ in server.stderr:
            pass

    import threading
    threading.Thread(target=drain_log, daemon=True).start()

    def post(path, body=b"{}"):
        request = urllib.request.Request(f"http://{host}:{port}{path}", data=body,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return reply.status, reply.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    timeline = "/v1/widgets/DayStreakWidget/timeline?now=2024-03-30T12:00:00Z&"
    print(f"after start: {rss_kb()} kB")
    for n in range(20000):
        post(timeline + f"time-zone=Zone{n:05d}" + "x" * 3890)
    print(f"after 20,000 new 3.9 KB zone ids: {rss_kb()} kB")
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for n in range(20000):
        name = "".join(letters[(n // 26 ** k) % 26] for k in range(4))
        post(timeline + f"time-zone={name}-{n % 12}")
    print(f"after 20,000 new POSIX rules: {rss_kb()} kB")
    for n in range(5000):
        post(timeline + f"locale=en_US_X{n}")
    print(f"after 5,000 new locale ids: {rss_kb()} kB")

    transition = (b'{"attributes": {"book_id": "b", "book_title": "T", "did_hit_streak_today": true, '
                  b'"current_streak": 1}, "state": {"progress": 0.6}, "previousState": {"progress": 0.2}}')
    path = "/v1/activities/FinishLessonActivityAttributes/render?presentation=lock-screen&frames=60&scale=3"
    readers = []
    for _ in range(30):
        connection = socket.socket()
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        connection.connect((host, port))
        connection.sendall(f"POST {path} HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           f"Content-Length: {len(transition)}\r\n\r\n".encode() + transition)
        readers.append(connection)
    def metric(name):
        with urllib.request.urlopen(f"http://{host}:{port}/metrics", timeout=30) as reply:
            text = reply.read().decode()
        return sum(float(line.split()[-1]) for line in text.splitlines() if line.startswith(name))

    # Until all 30 are answered (or refused at their deadline), up to two minutes.
    answered = "widget_host_http_requests_total{route=\"/v1/activities/FinishLessonActivityAttributes/render\""
    for _ in range(240):
        if metric(answered) >= 30:
            break
        time.sleep(0.5)
    peak = rss_kb()
    waiting = metric("widget_host_http_answer_bytes_waiting")
    refused = post(path, transition)[0]
    for connection in readers:
        connection.close()
    time.sleep(2)
    print(f"30 clients not reading the largest transition: {peak} kB while {waiting / 2**20:.1f} MB of answers "
          f"wait (a new one got {refused}), {rss_kb()} kB after they left")

    slow = []
    for _ in range(600):
        connection = socket.socket()
        connection.connect((host, port))
        connection.sendall(b"G")
        slow.append(connection)
    began = time.monotonic()
    status = post("/v1/widgets/DayStreakWidget/render?family=small&now=2024-03-30T09:00:00Z")[0]
    print(f"normal request with 600 trickling connections open: {status} in "
          f"{(time.monotonic() - began) * 1000:.1f} ms; RSS {rss_kb()} kB")
    for connection in slow:
        connection.close()
finally:
    server.terminate()
    server.wait(timeout=30)
