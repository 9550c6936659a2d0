#!/usr/bin/env python3
"""A hostile Ollama stand-in on loopback, for measuring how Quillet holds up.

    bench/hostile_ollama.py MODE [--port PORT]

Answers every POST /api/generate with one of these bodies (GET /api/tags gets 200):
  flood    2 GiB of {"response":"word "} lines, written as fast as the client takes them
  burst    20,000 such lines (429 KiB) in one write
  stacked  4,000 {"response":"here:"} lines (85 KiB) in one write
  pieces   2,500 pieces growing to about 21 KB, one line each, 2 ms apart
  paced    40 KB in pieces of 16 characters at 50 pieces a second
Prints the port it listens on, then serves until killed.
"""
import argparse
import json
import socketserver
import sys
import time
from http.server import BaseHTTPRequestHandler

PROSE = ("Thanks for the quick turnaround on the release notes. I went through them this morning "
         "and they read well; the only change I would suggest is moving the migration steps up, "
         "since most people will look for those first.\nCould you also add a line about the new "
         "shortcut settings? Let me know if you would like me to draft it.\n\n")


def line(piece, done=False):
    record = {"model": "llama3.2", "created_at": "2025-01-01T12:00:00.000000Z",
              "response": piece, "done": done}
    return (json.dumps(record, separators=(",", ":")) + "\n").encode()


def prose(size):
    return (PROSE * (size // len(PROSE) + 1))[:size]


def pieces_of(text, count):
    return [text[i * len(text) // count:(i + 1) * len(text) // count] for i in range(count)]


def flood(write):
    block = b'{"response":"word "}\n' * 50000
    sent = 0
    while sent < 2 << 30:
        write(block)
        sent += len(block)
    write(line("", True))


def burst(write):
    write(b'{"response":"word "}\n' * 20000 + line("", True))


def stacked(write):
    write(b'{"response":"here:"}\n' * 4000 + line(" The rewrite.", True))


def paced_pieces(pieces, gap):
    def send(write):
        for piece in pieces:
            write(line(piece))
            time.sleep(gap)
        write(line("", True))
    return send


MODES = {
    "flood": flood,
    "burst": burst,
    "stacked": stacked,
    "pieces": paced_pieces(pieces_of(prose(21 * 1024), 2500), 0.002),
    "paced": paced_pieces(pieces_of(prose(40 * 1024), 40 * 1024 // 16), 0.02),
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    mode = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson")
        self.send_header("Connection", "close")
        self.end_headers()

        def write(data):
            self.wfile.write(data)
            self.wfile.flush()
        try:
            MODES[self.mode](write)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=sorted(MODES))
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    Handler.mode = args.mode
    server = socketserver.ThreadingTCPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
