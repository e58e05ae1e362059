#!/usr/bin/python3
"""HTTPS stand-in for installer downloads, for tests and benchmarks on loopback.

Paths (N is a byte count; bodies repeat the bytes 0, 1, ..., 250):
  /corpo/N         status 200, Content-Length N, N bytes
  /sem-tamanho/N   status 200, chunked, N bytes (the client cannot know the size)
  /sem-agente/N    like /corpo/N, but status 400 when the request carries a
                   User-Agent header or the app token anywhere in its headers
  /status/C        status C with a short body
  /cortar/N        Content-Length N, then half the bytes, then the connection closes
  /parar/N         Content-Length N, then half the bytes, then silence (the connection
                   stays open)
  /calar           the request is read, then silence before any answer
  /mudo            the connection closes before any answer
  /redirecionar/C?para=URL&corpo=N
                   status C with Location URL (none without para) and a body of N
                   bytes (a short text without corpo)
  /saltos/K        a chain of K redirects (302) that ends in /corpo/100000

Listens on 127.0.0.1 only: the trusted certificate on --port and, with
--untrusted-port, a certificate from a CA nobody trusts; with --http-port the same
paths in plain http; with --silent-port a listener that accepts connections and never
says a word (not even a TLS handshake). Prints "pronto" once every socket listens.
"""

import argparse
import http.server
import socket
import ssl
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

PERIOD = 251
BLOCK = bytes(i % PERIOD for i in range(PERIOD * 4096))  # about 1 MiB, whole periods
SILENCE = 600  # seconds a silent answer lasts: far longer than any client waits


def pattern(start, size):
    """The body bytes from offset `start`, `size` of them, in blocks."""
    offset = start % PERIOD
    while size > 0:
        piece = BLOCK[offset:offset + min(size, len(BLOCK) - offset)]
        yield piece
        size -= len(piece)
        offset = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    app_token = ""

    def log_message(self, *args):
        pass

    def do_GET(self):
        address = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(address.query).items()}
        parts = address.path.strip("/").split("/")
        kind, arg = parts[0], (parts[1] if len(parts) > 1 else "")
        try:
            if kind == "corpo":
                self.send_body(int(arg))
            elif kind == "sem-tamanho":
                self.send_chunked(int(arg))
            elif kind == "sem-agente":
                carried = "".join(f"{k}: {v}\n" for k, v in self.headers.items())
                if "User-Agent" in self.headers or (self.app_token and self.app_token in carried):
                    self.send_short(400, b"agente ou token presente\n")
                else:
                    self.send_body(int(arg))
            elif kind == "status":
                self.send_short(int(arg), b"status de teste\n")
            elif kind == "cortar":
                self.send_cut(int(arg))
            elif kind == "parar":
                self.send_stalled(int(arg))
            elif kind == "calar":
                time.sleep(SILENCE)
                self.close_connection = True
            elif kind == "mudo":
                self.close_connection = True
            elif kind == "redirecionar":
                body = bytes(pattern_bytes(int(query["corpo"]))) if "corpo" in query else b"redirecionando\n"
                self.send_short(int(arg), body, location=query.get("para"))
            elif kind == "saltos":
                hops = int(arg)
                if hops > 0:
                    self.send_short(302, b"mais um\n", location=f"/saltos/{hops - 1}")
                else:
                    self.send_body(100_000)
            else:
                self.send_short(404, b"nao existe\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def send_short(self, code, body, location=None):
        self.send_response(code)
        if location is not None:
            self.send_header("Location", location)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_body(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for piece in pattern(0, size):
            self.wfile.write(piece)

    def send_chunked(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for piece in pattern(0, size):
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def send_cut(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for piece in pattern(0, size // 2):
            self.wfile.write(piece)
        self.wfile.flush()
        self.close_connection = True

    def send_stalled(self, size):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for piece in pattern(0, size // 2):
            self.wfile.write(piece)
        self.wfile.flush()
        time.sleep(SILENCE)
        self.close_connection = True


def pattern_bytes(size):
    return b"".join(pattern(0, size))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that hang up are part of the tests


def serve(port, cert=None, key=None):
    server = Server(("127.0.0.1", port), Handler)
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return thread


def serve_silence(port):
    """Accepts connections and keeps them open without a word."""
    listener = socket.create_server(("127.0.0.1", port))
    held = []

    def accept():
        while True:
            held.append(listener.accept()[0])

    thread = threading.Thread(target=accept, daemon=True)
    thread.start()
    return thread


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--untrusted-port", type=int)
    parser.add_argument("--untrusted-cert")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--http-port", type=int)
    parser.add_argument("--silent-port", type=int)
    parser.add_argument("--app-token", default="")
    args = parser.parse_args()
    Handler.app_token = args.app_token
    threads = [serve(args.port, args.cert, args.key)]
    if args.untrusted_port:
        threads.append(serve(args.untrusted_port, args.untrusted_cert, args.untrusted_key))
    if args.http_port:
        threads.append(serve(args.http_port))
    if args.silent_port:
        threads.append(serve_silence(args.silent_port))
    print("pronto", flush=True)
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    sys.exit(main())
