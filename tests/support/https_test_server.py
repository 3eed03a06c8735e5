#!/usr/bin/env python3
"""A throw-away HTTPS server for the tests, listening on 127.0.0.1 only.

    https_test_server.py ROOT CERT KEY LOG

Prints "PORT <number>" once it listens (the port is chosen by the system). GET serves the
files of ROOT; these paths answer by themselves:
    /status/<code>             that status, with a short text body
    /redirect?to=<address>     302 to the address
    /slow?seconds=<s>          "slow" after s seconds
    /bytes?count=<n>[&chunked=1]  n bytes "x", with a Content-Length unless chunked
    /wait?for=<name>           "released" once the file <name> exists in ROOT; then the
                               line {"method": "DONE", "path": ...} is logged
A POST to any path answers 200 with the request's body. Every request is appended to LOG
as one JSON line {"method", "path", "body"} before it is answered.
"""

import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

ROOT, CERT, KEY, LOG = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, *args):
        pass

    def _record(self, body=b""):
        entry = {"method": self.command, "path": self.path,
                 "body": body.decode("utf-8", "replace")}
        with log_lock, open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def _answer(self, status, body, content_type="text/plain; charset=utf-8", chunked=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if chunked:
            step = 65536
            for start in range(0, len(body), step):
                part = body[start:start + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(body)

    def do_GET(self):
        self._record()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path.startswith("/status/"):
            code = int(url.path[len("/status/"):])
            return self._answer(code, b"status %d" % code)
        if url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if url.path == "/slow":
            time.sleep(float(query.get("seconds", ["5"])[0]))
            return self._answer(200, b"slow")
        if url.path == "/wait":
            marker = os.path.join(ROOT, os.path.basename(query["for"][0]))
            while not os.path.exists(marker):
                time.sleep(0.01)
            self._answer(200, b"released")
            self.wfile.flush()
            with log_lock, open(LOG, "a", encoding="utf-8") as log:
                log.write(json.dumps({"method": "DONE", "path": self.path, "body": ""}) + "\n")
            return None
        if url.path == "/bytes":
            count = int(query["count"][0])
            return self._answer(200, b"x" * count, chunked=query.get("chunked") == ["1"])
        return super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self._record(body)
        return self._answer(200, body, self.headers.get("Content-Type", "text/plain"))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    # The handshake happens in the request's thread, so a client that refuses the
    # certificate never holds up the next one.
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    os.chdir(ROOT)
    main()
