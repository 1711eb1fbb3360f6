#!/usr/bin/env python3
"""A bystander's render times while one client address holds 70 preview requests, on loopback (not part of
the test suite). The holder sends from 127.0.0.2, 70 connections each asking for the largest preview again as
soon as it is answered; the bystander asks from 127.0.0.1 for 200 small renders, one after the other. Run
once with the workers shared fairly (the default) and once with one address allowed every worker, as before.
Prints the bystander's median and p99 and how many of its requests were not 200. Then, with one worker and
a 0.3 s deadline, how long a render sent at once after a preview's 504 takes (the worker still drawing the
preview would hold it for the rest of the preview's 0.75 s).
  bench/serve_fairness.py [BUILD_DIR]      (default build/release)
"""
import http.client
import json
import os
import statistics
import subprocess
import sys
import threading
import time

build_dir = sys.argv[1] if len(sys.argv) > 1 else "build/release"
program = os.path.join(build_dir, "widget-host")
if not os.access(program, os.X_OK):
    sys.exit(f"serve_fairness: {program} not built")
WORKERS = 4
PREVIEW = ("/v1/preview?now=2026-12-16T09:00:00Z&devices=iphone-6.1,iphone-se,iphone-11,iphone-6.7"
           "&appearances=light,dark,tinted&scale=3")
HEADERS = {"Content-Type": "application/json"}


def run(extra):
    server = subprocess.Popen([program, "serve", "--listen", "127.0.0.1:0", "--workers", str(WORKERS),
                               "--answer-cache-mb", "0"] + extra, stderr=subprocess.PIPE, text=True)
    try:
        port = int(json.loads(server.stderr.readline())["listening"].rsplit(":", 1)[1])
        threading.Thread(target=lambda: [None for _ in server.stderr], daemon=True).start()
        stop = threading.Event()

        def hold():
            while not stop.is_set():
                try:
                    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                                            source_address=("127.0.0.2", 0))
                    while not stop.is_set():
                        connection.request("POST", PREVIEW, body=b"{}", headers=HEADERS)
                        connection.getresponse().read()
                except OSError:
                    time.sleep(0.01)

        holders = [threading.Thread(target=hold, daemon=True) for _ in range(70)]
        for holder in holders:
            holder.start()
        time.sleep(2)  # every holder has a request in
        times, failed = [], 0
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        for n in range(200):
            path = f"/v1/widgets/DayStreakWidget/render?family=small&now=2026-12-16T09:{n // 60:02d}:{n % 60:02d}Z"
            started = time.perf_counter()
            connection.request("POST", path, body=b"{}", headers=HEADERS)
            reply = connection.getresponse()
            reply.read()
            times.append((time.perf_counter() - started) * 1000)
            failed += reply.status != 200
        stop.set()
        times.sort()
        return statistics.median(times), times[int(len(times) * 0.99) - 1], failed
    finally:
        server.terminate()
        server.wait()


for label, extra in [("fair (default)", []), ("one address may take every worker",
                                              ["--max-workers-per-client", str(WORKERS), "--max-queued-per-client",
                                               "64"])]:
    median, p99, failed = run(extra)
    print(f"{label}: bystander median {median:.1f} ms, p99 {p99:.1f} ms, {failed} of 200 not 200")


server = subprocess.Popen([program, "serve", "--listen", "127.0.0.1:0", "--workers", "1", "--deadline", "0.3",
                           "--answer-cache-mb", "0"], stderr=subprocess.PIPE, text=True)
try:
    port = int(json.loads(server.stderr.readline())["listening"].rsplit(":", 1)[1])
    threading.Thread(target=lambda: [None for _ in server.stderr], daemon=True).start()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    after = []
    for n in range(20):
        connection.request("POST", PREVIEW, body=b"{}", headers=HEADERS)
        reply = connection.getresponse()
        reply.read()
        assert reply.status == 504, reply.status
        started = time.perf_counter()
        connection.request("POST", f"/v1/widgets/DayStreakWidget/render?family=small&now=2026-12-16T10:00:{n:02d}Z",
                           body=b"{}", headers=HEADERS)
        connection.getresponse().read()
        after.append((time.perf_counter() - started) * 1000)
    after.sort()
    print(f"render right after a preview's 504: median {statistics.median(after):.1f} ms, max {after[-1]:.1f} ms")
finally:
    server.terminate()
    server.wait()
