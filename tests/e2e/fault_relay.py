#!/usr/bin/env python3
"""A relay between the game and a real game server that spoils the first answer of each action.

Every POST to /api is passed to the server. The first request of each action has its answer spoiled by one
fault, chosen from the action's name and the seed (so a run spoils the same answers however the
requests interleave):
  garble    the server's answer replaced by a gateway's page of the same length (not JSON)
  drop      the connection closed without any answer (the server has done the work)
  delay     the server's answer held back for a while, then sent whole
  truncate  the server's answer cut in half
Later requests of the action pass untouched. Other paths (avatars) pass untouched.

After every request the counts are written to COUNTS (JSON): per action the requests seen, the fault
its first answer had, and how many answers were spoiled.

usage: fault_relay.py SERVER_URL PORT_FILE COUNTS SEED [DELAY_SECONDS]
Writes the port it listens on to PORT_FILE once it is ready.
"""
import http.client
import http.server
import json
import sys
import threading
import time
import urllib.parse
import zlib

FAULTS = ["garble", "drop", "delay", "truncate"]


class Relay:
    def __init__(self, server_url, counts_path, seed, delay):
        parts = urllib.parse.urlsplit(server_url)
        self.host, self.port = parts.hostname, parts.port
        self.counts_path = counts_path
        self.delay = delay
        self.seed = seed
        self.lock = threading.Lock()
        self.actions = {}  # action -> {"requests": n, "fault": kind, "spoiled": n}

    def fault_for(self, action):
        with self.lock:
            entry = self.actions.get(action)
            if entry is None:
                pick = zlib.crc32(f"{self.seed}:{action}".encode("utf-8")) % len(FAULTS)
                entry = {"requests": 0, "fault": FAULTS[pick], "spoiled": 0}
                self.actions[action] = entry
            entry["requests"] += 1
            fault = entry["fault"] if entry["requests"] == 1 else None
            if fault:
                entry["spoiled"] += 1
            self.save()
            return fault

    def save(self):
        with open(self.counts_path + ".tmp", "w", encoding="utf-8") as out:
            json.dump(self.actions, out, indent=1, sort_keys=True)
        import os
        os.replace(self.counts_path + ".tmp", self.counts_path)

    def forward(self, method, path, headers, body):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=30)
        passed = {k: v for k, v in headers.items() if k.lower() in ("content-type", "authorization")}
        connection.request(method, path, body=body, headers=passed)
        response = connection.getresponse()
        data = response.read()
        kind = response.getheader("Content-Type", "application/json")
        connection.close()
        return response.status, kind, data


def handler(relay):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, kind, data):
            try:
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True  # the game gave up waiting

        def do_GET(self):
            status, kind, data = relay.forward("GET", self.path, dict(self.headers), None)
            self.answer(status, kind, data)

        def do_POST(self):
            length = min(int(self.headers.get("Content-Length", "0")), 1 << 20)
            body = self.rfile.read(length)
            try:
                action = json.loads(body.decode("utf-8")).get("action", "?")
            except (ValueError, UnicodeDecodeError, AttributeError):
                action = "?"
            fault = relay.fault_for(action) if self.path == "/api" else None
            status, kind, data = relay.forward("POST", self.path, dict(self.headers), body)
            if fault == "garble":
                page = b"<html><body><h1>502 Bad Gateway</h1></body></html>"
                data = (page * (len(data) // len(page) + 1))[: max(len(data), len(page))]
                kind = "text/html"
            elif fault == "drop":
                self.close_connection = True
                self.connection.close()
                return
            elif fault == "delay":
                time.sleep(relay.delay)
            elif fault == "truncate":
                data = data[: len(data) // 2]
            self.answer(status, kind, data)

    return Handler


def main():
    server_url, port_file, counts_path, seed = sys.argv[1:5]
    delay = float(sys.argv[5]) if len(sys.argv) > 5 else 2.0
    relay = Relay(server_url, counts_path, int(seed), delay)
    relay.save()
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler(relay))
    httpd.daemon_threads = True
    with open(port_file + ".tmp", "w") as out:
        out.write(str(httpd.server_address[1]))
    import os
    os.replace(port_file + ".tmp", port_file)
    httpd.serve_forever()


if __name__ == "__main__":
    main()
