#!/usr/bin/env python3
"""The HTTP server of the download tests: one table of responses, chosen by the request's path.

Listens on 127.0.0.1 on a free port, prints that port on the first line of its output, and serves
until its standard input closes (the test that started it ends or dies); a line "release" on it lets
the answers held until then go on.

Paths (n: a size in bytes, ms: milliseconds):
  /ok/n              200, Content-Length, n bytes of the pattern below
  /nolength/n        200 without Content-Length, the body ended by closing the connection
  /lowercase/n       200 with the length header in lower case ("content-length: n")
  /xlength/n         200 with "X-Content-Length: 1" before the true "Content-Length: n"
  /cut/n             200, Content-Length n, only the first half sent before the connection closes
  /chunkcut/n        200 chunked without length, the connection closed inside the body
  /status/code       that status with a short body
  /line/text         the status line "HTTP/1.1 <text>" as it is (%20 for blanks), empty body
  /redirect          302 to /ok/16
  /slowhead/ms       nothing at all for ms, then /ok/16
  /slowbody/ms/n     the headers of /ok/n, nothing for ms, then the body
  /stall/n           the headers of /ok/n and the first half, then nothing for 30 seconds
  /drip/ms/k[/n]     200 without length, k bytes every ms, n bytes in all (without n: for ever)
  /endless[/n]       200 chunked, n bytes as fast as the client takes them (without n: for ever)
  /hugelength        200 announcing 1 TiB, then a body without end
  /endlessheaders    200, then header lines without end
  /agent             200 with the request's User-Agent as the body
  /echo/...          200 with the request's target as the body
  /files/name        a file of the folder given with --files, in 1 MiB writes
  /heldfiles/name    the same, but only the first half until a line "release" comes on the standard
                     input after the request; a bulletin ("*.xml") at once, so that the packages it
                     names beside it are held
A request whose target is an absolute URL (sent to a proxy) gets 200 "proxied <target>".

The pattern: byte i is (i % 65536 % 251) ^ (i // 65536 % 256), so tests can make the same bytes.
"""

import argparse
import os
import socketserver
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BLOCK = 65536
ENDLESS = 1 << 62
BASE = bytes((j % 251) for j in range(BLOCK))
TABLES = [bytes((b ^ k) for b in range(256)) for k in range(256)]


def pattern(n):
    """Yields the first n bytes of the pattern in blocks."""
    block = 0
    while n > 0:
        piece = BASE.translate(TABLES[block % 256])[: min(n, BLOCK)]
        yield piece
        n -= len(piece)
        block += 1


class Handler(BaseHTTPRequestHandler):
    files = None
    releases = 0  # the "release" lines so far
    released = threading.Condition()

    def log_message(self, *args):
        pass

    def raw(self, status, headers, body=b"", cut=None):
        head = "HTTP/1.1 " + status + "\r\n" + "".join(h + "\r\n" for h in headers) + "Connection: close\r\n\r\n"
        self.wfile.write(head.encode("latin-1"))
        if self.command != "HEAD" and body:
            self.wfile.write(body if cut is None else body[:cut])
        self.close_connection = True

    def stream(self, n, headers, delay=0.0, limit=None, hold=0.0):
        self.raw("200 OK", headers)
        self.wfile.flush()
        if self.command == "HEAD":
            return
        time.sleep(delay)
        sent = 0
        for piece in pattern(n):
            if limit is not None and sent + len(piece) > limit:
                piece = piece[: limit - sent]
            self.wfile.write(piece)
            sent += len(piece)
            if limit is not None and sent >= limit:
                break
        self.wfile.flush()
        time.sleep(hold)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        if self.path.startswith("http://"):
            body = ("proxied " + self.path).encode()
            return self.raw("200 OK", ["Content-Length: %d" % len(body)], body)
        parts = [urllib.parse.unquote(p) for p in self.path.split("/")[1:]]
        kind, args = parts[0], parts[1:]
        try:
            return self.answer(kind, args)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def answer(self, kind, args):
        if kind == "ok":
            n = int(args[0])
            self.stream(n, ["Content-Length: %d" % n])
        elif kind == "nolength":
            self.stream(int(args[0]), [])
        elif kind == "lowercase":
            n = int(args[0])
            self.stream(n, ["content-length: %d" % n])
        elif kind == "xlength":
            n = int(args[0])
            self.stream(n, ["X-Content-Length: 1", "Content-Length: %d" % n])
        elif kind == "cut":
            n = int(args[0])
            self.stream(n, ["Content-Length: %d" % n], limit=n // 2)
        elif kind == "chunkcut":
            self.raw("200 OK", ["Transfer-Encoding: chunked"])
            if self.command != "HEAD":
                self.wfile.write(b"%x\r\n" % int(args[0]) + next(pattern(int(args[0]) // 2)))
        elif kind == "status":
            body = b"status " + args[0].encode()
            self.raw(args[0] + " Answer", ["Content-Length: %d" % len(body)], body)
        elif kind == "line":
            self.raw(args[0], ["Content-Length: 0"])
        elif kind == "redirect":
            self.raw("302 Found", ["Location: /ok/16", "Content-Length: 0"])
        elif kind == "slowhead":
            time.sleep(int(args[0]) / 1000)
            self.stream(16, ["Content-Length: 16"])
        elif kind == "slowbody":
            n = int(args[1])
            self.stream(n, ["Content-Length: %d" % n], delay=int(args[0]) / 1000)
        elif kind == "stall":
            n = int(args[0])
            self.stream(n, ["Content-Length: %d" % n], limit=n // 2, hold=30)
        elif kind == "drip":
            ms, k = int(args[0]), int(args[1])
            n = int(args[2]) if len(args) > 2 else ENDLESS
            self.raw("200 OK", [])
            if self.command != "HEAD":
                for piece in pattern(n):
                    for at in range(0, len(piece), k):
                        self.wfile.write(piece[at : at + k])
                        self.wfile.flush()
                        time.sleep(ms / 1000)
        elif kind == "endless":
            self.raw("200 OK", ["Transfer-Encoding: chunked"])
            if self.command != "HEAD":
                for piece in pattern(int(args[0]) if args else ENDLESS):
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
        elif kind == "endlessheaders":
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            line = b"X-Filler: " + b"x" * 1000 + b"\r\n"
            while True:
                self.wfile.write(line * 64)
        elif kind == "hugelength":
            self.stream(ENDLESS, ["Content-Length: %d" % (1 << 40)])
        elif kind == "echo":
            body = self.path.encode()
            self.raw("200 OK", ["Content-Length: %d" % len(body)], body)
        elif kind == "agent":
            body = (self.headers.get("User-Agent") or "").encode()
            self.raw("200 OK", ["Content-Length: %d" % len(body)], body)
        elif kind in ("files", "heldfiles") and self.files:
            path = os.path.join(self.files, os.path.basename(args[0]))
            size = os.path.getsize(path)
            self.raw("200 OK", ["Content-Length: %d" % size])
            if self.command != "HEAD":
                held = kind == "heldfiles" and not path.endswith(".xml")
                with open(path, "rb") as f:
                    if held:
                        with Handler.released:
                            release = Handler.releases + 1
                        self.wfile.write(f.read(size // 2))
                        self.wfile.flush()
                        with Handler.released:
                            Handler.released.wait_for(lambda: Handler.releases >= release)
                    while chunk := f.read(1 << 20):
                        self.wfile.write(chunk)
        else:
            self.raw("404 Not Found", ["Content-Length: 9"], b"not found")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files")
    options = parser.parse_args()
    Handler.files = options.files
    socketserver.TCPServer.allow_reuse_address = True
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    for line in sys.stdin:  # until the test closes its end
        if line.strip() == "release":
            with Handler.released:
                Handler.releases += 1
                Handler.released.notify_all()
    os._exit(0)


if __name__ == "__main__":
    main()
