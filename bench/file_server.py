#!/usr/bin/env python3
"""Serves a folder over HTTP on 127.0.0.1 at a free port, which it prints first, for the benchmark scripts.
   bench/file_server.py FOLDER"""
import http.server
import os
import sys


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


os.chdir(sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
print(server.server_address[1], flush=True)
server.serve_forever()
